// The syntax tree: lossless and owning.
//
// A node has a kind and an ordered list of children, each a token (as it came
// from the input, span included) or a child node. Every token the parser
// consumed belongs to exactly one node, so printing a tree (its tokens in
// order) reproduces the input token for token, spans included. Rewriters
// replace whole children in place. Copying a node is a deep copy.
// Copying, destroying, printing and comparing recurse down the tree; the
// parser bounds the height of what it builds (kMaxTreeHeight), and so their stack.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/lex/token.hpp"

namespace kelvo::syntax {

enum class SyntaxKind : std::uint8_t {
#define KELVO_SYNTAX_KIND(name, family) name,
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
};

inline constexpr std::size_t kSyntaxKindCount = 0
#define KELVO_SYNTAX_KIND(name, family) +1
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
    ;

// The family column of syntax_kind.def.
enum class KindFamily : std::uint8_t { None, Type, Pattern, Expr, Item };
KindFamily kind_family(SyntaxKind k);

std::string_view kind_name(SyntaxKind k);

// Kind families, for consumers that ask "is this a type", "an expression", ...
inline bool is_type(SyntaxKind k) { return kind_family(k) == KindFamily::Type; }
inline bool is_pattern(SyntaxKind k) { return kind_family(k) == KindFamily::Pattern; }
inline bool is_expr(SyntaxKind k) { return kind_family(k) == KindFamily::Expr; }
// The kinds that stand as items (also as statements of a block).
inline bool is_item(SyntaxKind k) { return kind_family(k) == KindFamily::Item; }

struct Node;

// One child: a token or a node.
class Element {
 public:
  Element(Token t);
  Element(Node n);
  Element(const Element& o);
  Element(Element&&) noexcept = default;
  Element& operator=(const Element& o);
  Element& operator=(Element&&) noexcept = default;
  ~Element();

  bool is_node() const { return !node_.empty(); }
  bool is_token() const { return node_.empty(); }
  const Token& token() const { return token_; }
  Token& token() { return token_; }
  const Node& node() const { return node_.front(); }
  Node& node() { return node_.front(); }

 private:
  Token token_;  // unused when this is a node
  // The node, when this is one: a vector of one rather than a unique_ptr,
  // whose header (with <ostream> in C++20) every part would pay to compile.
  std::vector<Node> node_;
};

struct Node {
  SyntaxKind kind = SyntaxKind::SourceFile;
  std::vector<Element> children;

  Node() = default;
  explicit Node(SyntaxKind k) : kind(k) {}

  // Building.
  void add(Token t) { children.emplace_back(std::move(t)); }
  void add(Node n) { children.emplace_back(std::move(n)); }

  // Reading. The first child node of kind `k`, or null.
  const Node* child(SyntaxKind k) const;
  Node* child(SyntaxKind k);
  // All child nodes of kind `k`, in order.
  std::vector<const Node*> children_of(SyntaxKind k) const;
  // The first child node whatever its kind, or null; the n-th child node.
  const Node* first_node() const;
  const Node* nth_node(std::size_t n) const;
  // The first direct child token that is the keyword `k`, or null.
  const Token* word(Kw k) const;
  // The first direct child token that is the punctuation character `c`, or null.
  const Token* punct(char c) const;
  // The first token of the subtree, or null for a node without tokens.
  const Token* first_token() const;
  // The span of the node: that of its first token, or the call site when it has none.
  SpanId span() const;

  // Appends the node's tokens, in order, to `out`.
  void print(TokenStream& out) const;
  TokenStream tokens() const;
};

// Defined once Node is complete, since it may destroy the (empty) node vector.
inline Element::Element(Token t) : token_(std::move(t)) {}

// Structural equality: the same kinds and the same tokens, spans ignored.
bool structurally_equal(const Node& a, const Node& b);

// The number of nodes on the longest path from `n` down to a leaf (1 for a node without
// child nodes). Iterative, so it measures any tree, however deep.
std::size_t tree_height(const Node& n);

}  // namespace kelvo::syntax
