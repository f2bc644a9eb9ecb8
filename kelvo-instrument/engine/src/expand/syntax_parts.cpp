/*
 * Reads names, parameter parts and referenced types out of parsed syntax, both from `Node` trees
 * and from `NodeView`s, whose tokens come from the tree's stream. A part that is not there gives
 * an empty string or null, so callers test the result.
 */
#include "src/expand/syntax_parts.hpp"

#include <vector>

#include "platform/lex/render.hpp"

namespace kelvo {

using syntax::Node;
using syntax::SyntaxKind;

std::string ident_text(const Node* name) {
  const Token* t = name ? name->first_token() : nullptr;
  return t && t->is_ident() ? render_token(*t) : std::string();
}

std::string ident_text(const syntax::NodeView& name) {
  const Token* t = name.empty() ? nullptr : &name.tree->stream()[name.record().first_token];
  return t && t->is_ident() ? render_token(*t) : std::string();
}

bool is_group(SyntaxKind k) { return k == SyntaxKind::GroupPat || k == SyntaxKind::GroupType || k == SyntaxKind::GroupExpr; }

syntax::NodeView look_through(syntax::NodeView n) {
  // A group without a child ends the loop and is returned itself.
  for (std::optional<syntax::NodeView> inside; is_group(n.kind()) && (inside = n.first_child());) n = *inside;
  return n;
}

const Node& look_through(const Node& n) {
  // Walks by pointer, so the result refers into the caller's tree and must not outlive it.
  const Node* at = &n;
  while (is_group(at->kind)) {
    const Node* inner = at->first_node();
    if (!inner) break;
    at = inner;
  }
  return *at;
}

TypedParam typed_param(const Node& param) {
  std::vector<const Node*> parts;
  for (const auto& c : param.children)
    if (c.is_node() && c.node().kind != SyntaxKind::Attr) parts.push_back(&c.node());
  if (param.kind != SyntaxKind::Param || parts.size() != 2) return {};
  return {parts[0], parts[1]};
}

const Node* referenced_type(const Node& ref) {
  for (const auto& c : ref.children)
    if (c.is_node() && syntax::is_type(c.node().kind)) return &c.node();
  return nullptr;
}

}  // namespace kelvo
