/*
 * Implements the queries, printing and comparison of the owning syntax tree. Searches by kind,
 * keyword or character scan the direct children in order and return pointers into the `children`
 * vector, so a result lasts only until that vector changes. first_token, print and
 * structurally_equal descend by recursion, while tree_height keeps its own stack and can measure a
 * tree of any depth.
 */
#include "platform/syntax/node.hpp"

#include <algorithm>

namespace kelvo::syntax {

std::string_view kind_name(SyntaxKind k) {
  switch (k) {
#define KELVO_SYNTAX_KIND(name, family) \
  case SyntaxKind::name: return #name;
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
  }
  // The cases come from the .def table and there is no default, so only a value outside the enum
  // gets here.
  return "?";
}

KindFamily kind_family(SyntaxKind k) {
  switch (k) {
#define KELVO_SYNTAX_KIND(name, family) \
  case SyntaxKind::name: return KindFamily::family;
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
  }
  return KindFamily::None;
}

// A node element holds exactly one entry in `node_`, which is what is_node() tests; `token_` stays
// default.
Element::Element(Node n) { node_.push_back(std::move(n)); }
Element::Element(const Element& o) = default;
Element& Element::operator=(const Element& o) = default;
Element::~Element() = default;

const Node* Node::child(SyntaxKind k) const {
  for (const auto& c : children)
    if (c.is_node() && c.node().kind == k) return &c.node();
  return nullptr;
}

Node* Node::child(SyntaxKind k) {
  for (auto& c : children)
    if (c.is_node() && c.node().kind == k) return &c.node();
  return nullptr;
}

std::vector<const Node*> Node::children_of(SyntaxKind k) const {
  std::vector<const Node*> out;
  for (const auto& c : children)
    if (c.is_node() && c.node().kind == k) out.push_back(&c.node());
  return out;
}

const Node* Node::first_node() const { return nth_node(0); }

const Node* Node::nth_node(std::size_t n) const {
  // `n` counts down only at nodes, since && stops at a token: with children `(`, A, `,`, B,
  // nth_node(1) passes A at 1 and returns B at 0.
  for (const auto& c : children)
    if (c.is_node() && n-- == 0) return &c.node();
  return nullptr;
}

const Token* Node::word(Kw k) const {
  for (const auto& c : children)
    if (c.is_token() && c.token().is(k)) return &c.token();
  return nullptr;
}

const Token* Node::punct(char ch) const {
  for (const auto& c : children)
    if (c.is_token() && c.token().is_punct(ch)) return &c.token();
  return nullptr;
}

const Token* Node::first_token() const {
  for (const auto& c : children) {
    if (c.is_token()) return &c.token();
    if (const Token* t = c.node().first_token()) return t;  // an empty child node is passed over
  }
  return nullptr;
}

SpanId Node::span() const {
  const Token* t = first_token();
  return t ? t->span : kCallSite;
}

void Node::print(TokenStream& out) const {
  for (const auto& c : children) {
    if (c.is_token())
      out.push(c.token());
    else
      c.node().print(out);
  }
}

TokenStream Node::tokens() const {
  TokenStream out;
  print(out);
  return out;
}

bool structurally_equal(const Node& a, const Node& b) {
  if (a.kind != b.kind || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    const Element& x = a.children[i];
    const Element& y = b.children[i];
    if (x.is_node() != y.is_node()) return false;
    // Both sides are known to be the same sort of element by now, so `y` is read the way `x` is.
    if (x.is_node() ? !structurally_equal(x.node(), y.node()) : !x.token().same_but_span(y.token())) return false;
  }
  return true;
}

std::size_t tree_height(const Node& root) {
  struct Pending {
    const Node* node;
    std::size_t depth;
  };
  std::vector<Pending> todo{{&root, 1}};
  std::size_t height = 0;
  while (!todo.empty()) {
    Pending p = todo.back();
    todo.pop_back();
    height = std::max(height, p.depth);
    for (const Element& c : p.node->children)
      if (c.is_node()) todo.push_back({&c.node(), p.depth + 1});
  }
  return height;
}

}  // namespace kelvo::syntax
