#include "src/expand/syntax_parts.hpp"

#include <vector>

#include "platform/lex/render.hpp"

namespace kelvo {

using syntax::NodeView;
using syntax::SyntaxKind;

std::string ident_text(const syntax::MaybeView<NodeView>& name) {
  const Token* t = name && !name->empty() ? &name->tree->stream()[name->record().first_token] : nullptr;
  return t && t->is_ident() ? render_token(*t) : std::string();
}

bool is_group(SyntaxKind k) { return k == SyntaxKind::GroupPat || k == SyntaxKind::GroupType || k == SyntaxKind::GroupExpr; }

NodeView look_through(NodeView n) {
  for (syntax::MaybeView<NodeView> inside; is_group(n.kind()) && (inside = n.first_child());) n = *inside;
  return n;
}

TypedParam typed_param(const NodeView& param) {
  if (param.kind() != SyntaxKind::Param) return {};
  std::vector<NodeView> parts;
  for (const NodeView& c : param.children())
    if (c.kind() != SyntaxKind::Attr) parts.push_back(c);
  if (parts.size() != 2) return {};
  return {parts[0], parts[1]};
}

}  // namespace kelvo
