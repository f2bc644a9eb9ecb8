#include "platform/syntax/tree.hpp"

#include <algorithm>

namespace kelvo::syntax {

std::vector<NodeId> SyntaxTree::roots_between(std::uint32_t begin, std::uint32_t end) const {
  // Met last to first: counted, then written from the back, in one allocation.
  std::size_t n = 0;
  each_root_backward(begin, end, [&](NodeId) { ++n; });
  std::vector<NodeId> out(n);
  NodeId* slot = out.data() + n;
  each_root_backward(begin, end, [&](NodeId c) { *--slot = c; });
  return out;
}

namespace {

// Calls `f` on each token directly in `n` (those no child covers), last to first, with no list of the
// children made.
template <class F>
void each_direct_token_backward(const SyntaxTree& t, NodeId n, F f) {
  auto gap = [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t i = end; i > begin; --i) f(i - 1);
  };
  std::uint32_t end = t[n].token_end;
  t.each_child_backward(n, [&](NodeId c) {
    gap(t[c].token_end, end);
    end = t[c].first_token;
  });
  gap(t[n].first_token, end);
}

}  // namespace

std::vector<std::uint32_t> SyntaxTree::direct_tokens(NodeId n) const {
  std::vector<std::uint32_t> out;
  each_direct_token_backward(*this, n, [&](std::uint32_t i) { out.push_back(i); });
  std::reverse(out.begin(), out.end());
  return out;
}

std::optional<std::uint32_t> SyntaxTree::word(NodeId n, Kw k) const {
  std::optional<std::uint32_t> found;  // met last to first: the last match is the first
  each_direct_token_backward(*this, n, [&](std::uint32_t i) {
    if ((*ts_)[i].is(k)) found = i;
  });
  return found;
}

SpanId SyntaxTree::span(NodeId n) const {
  const NodeRecord& r = nodes_[n.index];
  // An empty node may stand at the very end of the stream, where reading its first token would run
  // past it.
  return r.first_token < r.token_end ? (*ts_)[r.first_token].span : kCallSite;
}

void SyntaxTree::print_range(std::uint32_t begin, std::uint32_t end, TokenStream& out,
                             const std::vector<TokenEdit>& edits) const {
  std::uint32_t pos = begin;
  // Between edits the range need not be balanced (an edit inside a group): its whole trees
  // go as they are (references, from the call's input), the cut delimiters one by one.
  auto copy_to = [&](std::uint32_t end) {
    out.append_cut(*ts_, pos, end);
    pos = end;
  };
  bool edited = false;
  for (const TokenEdit& e : edits) {
    if (e.begin < pos || e.end > end) continue;  // outside, or inside an earlier edit
    copy_to(e.begin);
    out.append(e.replacement);
    pos = e.end;
    edited = true;
  }
  if (!edited) {
    out.append_range(*ts_, pos, end);
    return;
  }
  copy_to(end);
}

TokenStream SyntaxTree::tokens(NodeId n) const {
  TokenStream out;
  print(n, out);
  return out;
}

SyntaxTree SyntaxTree::copy(NodeId n) const {
  SyntaxTree out(*ts_);
  // The slice needs no renumbering, because records hold subtree sizes and stream positions but no
  // node indices. Node ids do shift down by subtree_begin(n).
  out.nodes_.assign(nodes_.begin() + subtree_begin(n), nodes_.begin() + n.index + 1);
  return out;
}

std::string SyntaxTree::verify(std::size_t max_height, bool whole) const {
  auto at = [](std::uint32_t i, const std::string& what) { return "node " + std::to_string(i) + ": " + what; };
  for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
    const NodeRecord& r = nodes_[i];
    if (static_cast<std::size_t>(r.kind) >= kSyntaxKindCount) return at(i, "invalid kind");
    if ((r.flags & kNodeHasError) != 0 && r.size != 1) return at(i, "a node holding an error has children");
    if (r.size == 0 || r.size > i + 1) return at(i, "subtree size out of the array");
    if (r.first_token > r.token_end || r.token_end > ts_->size()) return at(i, "token range out of the stream");
    // The children partition the subtree, each ending where the next begins, and their
    // token ranges follow one another inside the node's.
    std::size_t height = 0;
    std::uint32_t begin = i + 1 - r.size;
    std::uint32_t tokens_before = r.token_end;
    for (std::uint32_t c = i; c > begin;) {
      const NodeRecord& ch = nodes_[c - 1];
      if (ch.size > c - begin) return at(i, "child subtree crosses the node's");
      if (ch.token_end > tokens_before || ch.first_token < r.first_token) return at(i, "child tokens out of order");
      tokens_before = ch.first_token;
      height = std::max<std::size_t>(height, ch.height);
      c -= ch.size;
    }
    if (r.height != height + 1) return at(i, "wrong height");
    if (r.height > max_height) return at(i, "too high");
    // The range holds whole token trees: no group is cut by a node's boundary.
    std::size_t t = r.first_token;
    while (t < r.token_end) {
      if ((*ts_)[t].is_close()) return at(i, "token range cuts a group");
      t = ts_->tree_end(t);
    }
    if (t != r.token_end) return at(i, "token range cuts a group");
  }
  if (!nodes_.empty()) {
    const NodeRecord& root = nodes_.back();
    if (root.size != nodes_.size()) return "the last node is not the root of every other";
    if (whole && (root.first_token != 0 || root.token_end != ts_->size())) return "the root does not cover the input";
  }
  return {};
}

NodeId TreeBuilder::complete(Marker m, SyntaxKind kind, std::size_t token_end) {
  open_.add(-1);
  const NodeRecord* nodes = tree_.nodes_.data();
  std::uint32_t end = count();
  std::uint16_t height = 0;  // the highest child's
  for (std::uint32_t c = end; c > m.node_begin; c -= nodes[c - 1].size)
    if (nodes[c - 1].height > height) height = nodes[c - 1].height;
  // The height saturates far above what the parser lets through (kMaxTreeHeight); the verifier tells.
  const NodeRecord r{kind, 0, height < UINT16_MAX ? static_cast<std::uint16_t>(height + 1) : height,
                     m.token_begin, static_cast<std::uint32_t>(token_end), end - m.node_begin + 1};
  tree_.nodes_.push_back(r);  // by reference: -Og makes the move's emplace_back two calls
  return NodeId{end};
}

}  // namespace kelvo::syntax
