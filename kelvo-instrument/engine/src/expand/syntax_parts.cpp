#include "src/expand/syntax_parts.hpp"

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
  // The children besides attributes, met last to first with no list made: the type, then the pattern.
  syntax::NodeId last[2];
  std::size_t parts = 0;
  param.tree->each_child_backward(param.id, [&](syntax::NodeId c) {
    if (param.tree->kind(c) == SyntaxKind::Attr) return;
    if (parts < 2) last[parts] = c;
    ++parts;
  });
  if (parts != 2) return {};
  return {NodeView{param.tree, last[1]}, NodeView{param.tree, last[0]}};
}

bool cfg_gated(const NodeView& param) {
  const TokenStream& ts = param.tree->stream();
  // Attributes come first: most parameters have none, and are told by their first token.
  if (param.empty() || !ts[param.record().first_token].is_punct('#')) return false;
  bool gated = false;
  param.tree->each_child_backward(param.id, [&](syntax::NodeId c) {
    const syntax::NodeRecord& attr = (*param.tree)[c];
    if (attr.kind != SyntaxKind::Attr || attr.token_end - attr.first_token < 3) return;
    // `#`, `[`, then the path, perhaps inside the invisible groups of a macro's `$m:meta`.
    std::uint32_t i = attr.first_token + 2;
    while (i < attr.token_end && ts[i].is_open(Delim::None)) ++i;
    if (i + 1 >= attr.token_end || !ts[i].is_ident() || ts[i + 1].is_punct(':')) return;
    gated = gated || ts[i].text() == "cfg" || ts[i].text() == "cfg_attr";
  });
  return gated;
}

}  // namespace kelvo
