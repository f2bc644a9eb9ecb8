// The flat syntax tree: one array of fixed-size node records per parse, over
// the token indices of the input stream.
//
// Nodes are stored in postorder: a node is appended when it completes, after
// its children, so a subtree is one contiguous slice ending at its root and a
// node that wraps one already completed (the left operand of `a + b`) is just
// appended later. A node never copies a token: it covers a range of input
// token indices, and the tokens directly in it are those of its range that no
// child covers. Printing, comparing and copying a subtree are loops
// over the arrays, so no depth of input can overflow the stack after the parse.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/token.hpp"
#include "platform/syntax/syntax_kind.hpp"

namespace kelvo::syntax {

// A typed index into a tree's nodes.
struct NodeId {
  std::uint32_t index = 0;
  friend bool operator==(NodeId, NodeId) = default;
};

// A node the grammar could not read, kept as its raw tokens: it has no children. A tree that
// holds one is a partial read (of a function whose body is not valid Rust), never a parse.
inline constexpr std::uint8_t kNodeHasError = 1;

struct NodeRecord {
  SyntaxKind kind = SyntaxKind::SourceFile;
  std::uint8_t flags = 0;  // kNodeHasError or nothing
  std::uint16_t height = 1;       // nodes on the longest path down to a leaf, itself included
  std::uint32_t first_token = 0;  // the input tokens [first_token, token_end) are the node's
  std::uint32_t token_end = 0;
  std::uint32_t size = 1;  // nodes in the subtree, itself included: it is [index - size + 1, index]
};
static_assert(sizeof(NodeRecord) == 16, "a node record is 16 bytes");

// A replacement of input tokens [begin, end) by other tokens, applied when a subtree is
// printed; begin == end inserts. Rewriters record edits instead of changing the tree.
struct TokenEdit {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  TokenStream replacement;
};

class SyntaxTree {
 public:
  // The stream must outlive the tree.
  explicit SyntaxTree(const TokenStream& ts) : ts_(&ts) {}
  SyntaxTree() = default;  // over no stream until a builder attaches one

  const TokenStream& stream() const { return *ts_; }
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  // The last node completed: the root of a whole parse.
  NodeId root() const { return NodeId{static_cast<std::uint32_t>(nodes_.size() - 1)}; }
  const NodeRecord& operator[](NodeId n) const { return nodes_[n.index]; }
  const std::vector<NodeRecord>& records() const { return nodes_; }
  SyntaxKind kind(NodeId n) const { return nodes_[n.index].kind; }
  bool has_error(NodeId n) const { return (nodes_[n.index].flags & kNodeHasError) != 0; }

  // The index of the first node of `n`'s subtree.
  std::uint32_t subtree_begin(NodeId n) const { return n.index + 1 - nodes_[n.index].size; }
  // The child nodes of `n`, in source order.
  std::vector<NodeId> children(NodeId n) const { return roots_between(subtree_begin(n), n.index); }
  // The roots of the whole subtrees that nodes [begin, end) form, in source order.
  std::vector<NodeId> roots_between(std::uint32_t begin, std::uint32_t end) const;
  // Calls `f` on each root of the whole subtrees that nodes [begin, end) form, last to first:
  // postorder meets a node's children from its end. Nothing is allocated.
  template <class F>
  void each_root_backward(std::uint32_t begin, std::uint32_t end, F f) const {
    for (std::uint32_t c = end; c > begin;) {
      NodeId ch{c - 1};
      f(ch);
      c = subtree_begin(ch);
    }
  }
  // The same for the child nodes of `n`.
  template <class F>
  void each_child_backward(NodeId n, F f) const {
    each_root_backward(subtree_begin(n), n.index, f);
  }
  // The first child node whose kind `keep` accepts, or nothing; nothing is allocated.
  template <class Keep>
  std::optional<NodeId> first_child(NodeId n, Keep keep) const {
    std::optional<NodeId> found;  // children are met last to first: the last match is the first
    each_child_backward(n, [&](NodeId ch) {
      if (keep(kind(ch))) found = ch;
    });
    return found;
  }
  // The first child node of kind `k`, or nothing.
  std::optional<NodeId> child(NodeId n, SyntaxKind k) const {
    return first_child(n, [k](SyntaxKind c) { return c == k; });
  }
  // The indices of the tokens directly in `n`: those of its range that no child covers.
  std::vector<std::uint32_t> direct_tokens(NodeId n) const;
  // The first token directly in `n` (not in a child) that is the keyword `k`, or nothing.
  std::optional<std::uint32_t> word(NodeId n, Kw k) const;
  // The span of `n`'s first token, or the call site when it has none.
  SpanId span(NodeId n) const;

  // Appends the tokens of `n` to `out`, with `edits` (sorted by begin) applied; an edit inside
  // an earlier one, or outside the node, is passed over.
  void print(NodeId n, TokenStream& out, const std::vector<TokenEdit>& edits = {}) const {
    print_range(nodes_[n.index].first_token, nodes_[n.index].token_end, out, edits);
  }
  // The same for the input tokens [begin, end), which need not be balanced when edits drop
  // the delimiters they lack.
  void print_range(std::uint32_t begin, std::uint32_t end, TokenStream& out,
                   const std::vector<TokenEdit>& edits = {}) const;
  TokenStream tokens(NodeId n) const;

  // A tree over the same stream holding a copy of `n`'s subtree, `n` its root.
  SyntaxTree copy(NodeId n) const;

  // Every invariant of a finished parse, or the first one broken: subtree sizes nest,
  // token ranges are in order inside their parent's and cover balanced token trees,
  // kinds are valid, heights are right and at most `max_height`, and a node holding an
  // error has no children. With `whole`, the root covers the whole stream.
  std::string verify(std::size_t max_height, bool whole) const;

 private:
  friend class TreeBuilder;
  const TokenStream* ts_ = nullptr;
  std::vector<NodeRecord> nodes_;
};

// Builds a tree in postorder with markers: `open` where a construct begins,
// `complete` when it ends (its children are everything completed in between),
// `open_before` to open a node around one already completed, and `rollback` to a
// checkpoint when an alternative fails (the nodes it made are cut off at once).
// Every node opened is completed, abandoned or rolled back before the tree is
// finished: debug builds check it, as a forgotten one is a parse that lost a node.
class TreeBuilder {
 public:
  struct Marker {
    std::uint32_t node_begin;
    std::uint32_t token_begin;
  };
  // The nodes opened and not yet completed or abandoned, counted in debug builds only.
  struct OpenCount {
#ifndef NDEBUG
    std::uint32_t n = 0;
    void add(int d) {
      assert(d > 0 || n > 0);
      n += d;
    }
    bool none() const { return n == 0; }
#else
    void add(int) {}
    bool none() const { return true; }
#endif
  };
  struct Checkpoint {
    std::uint32_t nodes;
    [[no_unique_address]] OpenCount open;
  };

  explicit TreeBuilder(const TokenStream& ts) : tree_(ts) {}
  TreeBuilder() = default;
  // Builds over `ts` from now on, unless already over a stream. A parse makes fewer than two
  // nodes per token (bench/README.md): room for two up front saves growing the array as it
  // fills, and pages never written cost no memory.
  void attach(const TokenStream& ts) {
    if (tree_.ts_ != nullptr) return;
    tree_.ts_ = &ts;
    tree_.nodes_.reserve(2 * ts.size());
  }

  // A position: what a node opened there (open_at) would start with. Nothing is opened.
  Marker mark(std::size_t token) const { return Marker{count(), static_cast<std::uint32_t>(token)}; }
  // Opens a node at `token`.
  Marker open(std::size_t token) { return open_at(mark(token)); }
  // Opens a node at a position marked earlier: its children are what completed since.
  Marker open_at(Marker position) {
    open_.add(1);
    return position;
  }
  // Opens a node around the completed `n` (and whatever follows it).
  Marker open_before(NodeId n) { return open_at(Marker{tree_.subtree_begin(n), tree_[n].first_token}); }
  // Completes the node opened by `m`, its tokens ending before `token_end`.
  NodeId complete(Marker m, SyntaxKind kind, std::size_t token_end);
  // Gives up the node opened by `m`: nothing is made of it.
  void abandon(Marker) { open_.add(-1); }
  // Flags the last node `n` as holding an error (the verifier checks that it has no children).
  void flag_error(NodeId n) {
    assert(n.index + 1 == tree_.nodes_.size());
    tree_.nodes_[n.index].flags |= kNodeHasError;
  }
  // Takes back the completion of the last node `n`: the marker that completes it again,
  // over more tokens or (moved back) more children.
  Marker reopen(NodeId n) {
    assert(n.index + 1 == tree_.nodes_.size());
    Marker m = open_before(n);
    tree_.nodes_.pop_back();
    return m;
  }
  // Removes the last node `n`, its children left to the node that will complete around them.
  void dissolve(NodeId n) {
    assert(n.index + 1 == tree_.nodes_.size());
    (void)n;
    tree_.nodes_.pop_back();
  }

  Checkpoint checkpoint() const { return Checkpoint{count(), open_}; }
  void rollback(Checkpoint c) {
    tree_.nodes_.resize(c.nodes);
    open_ = c.open;
  }
  SyntaxTree finish() && {
    assert(open_.none() && "a node opened is neither completed nor abandoned");
    return std::move(tree_);
  }

  const SyntaxTree& tree() const { return tree_; }

 private:
  std::uint32_t count() const { return static_cast<std::uint32_t>(tree_.nodes_.size()); }
  [[no_unique_address]] OpenCount open_;
  SyntaxTree tree_;
};

}  // namespace kelvo::syntax
