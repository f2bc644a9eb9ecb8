#include "src/expand/maybe_item_fn.hpp"

namespace kelvo {

MaybeItemFn MaybeItemFn::from_fn(const syntax::FnView& fn) {
  const syntax::SyntaxTree& tree = *fn.tree;
  const TokenStream& ts = tree.stream();
  auto is_inner_attr = [&](const syntax::NodeView& attr) { return ts[attr.record().first_token + 1].is_punct('!'); };
  MaybeItemFn f;
  f.tree = &tree;
  // A loose read keeps the inner attributes written before the brace among the function's own.
  for (const auto& attr : fn.attrs()) (is_inner_attr(attr) ? f.inner_attributes : f.outer_attributes).push_back(attr.id);
  if (auto vis = fn.visibility()) f.visibility = vis->id;
  if (auto sig = fn.signature()) f.signature = sig->id;
  if (auto body = fn.body()) {
    // `{`, the inner attributes, the statements, `}`; a raw body has no children.
    const syntax::NodeRecord& r = body->record();
    f.brace = BraceSpans{ts[r.first_token].span, ts[r.token_end - 1].span};
    f.body = TokenRange{r.first_token + 1, r.token_end - 1};
    for (const syntax::NodeView& c : body->children()) {
      if (c.kind() != syntax::SyntaxKind::Attr || !is_inner_attr(c)) break;
      f.inner_attributes.push_back(c.id);
      f.body.begin = c.record().token_end;
    }
  }
  return f;
}

}  // namespace kelvo
