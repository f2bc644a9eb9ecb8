#include "src/expand/maybe_item_fn.hpp"

#include "platform/syntax/parser.hpp"

namespace kelvo {
namespace {

using syntax::SyntaxKind;

// The signature as the function is written out: a `where` without predicates prints nothing.
void write_signature(const syntax::SyntaxTree& tree, syntax::NodeId signature, TokenStream& out) {
  std::vector<syntax::TokenEdit> edits;
  if (std::optional<syntax::NodeId> where = tree.child(signature, SyntaxKind::WhereClause);
      where && !tree.child(*where, SyntaxKind::WherePred))
    edits.push_back({tree[*where].first_token, tree[*where].token_end, {}});
  tree.print(signature, out, edits);
}

}  // namespace

Result<MaybeItemFn> MaybeItemFn::parse(const TokenStream& item) {
  syntax::ParseState state;
  syntax::Cursor cur(item, state);
  const syntax::SyntaxTree& tree = cur.tree();
  // The attributes parsed from node `begin` on.
  auto attrs_since = [&](std::uint32_t begin, TokenStream& out) {
    for (syntax::NodeId a : tree.roots_between(begin, static_cast<std::uint32_t>(tree.size()))) tree.print(a, out);
  };
  MaybeItemFn f;
  KELVO_CHECK(syntax::parse_outer_attrs(cur));
  attrs_since(0, f.outer_attributes);
  if (std::optional<syntax::NodeId> vis = syntax::opt_visibility(cur)) tree.print(*vis, f.visibility);
  KELVO_TRY(syntax::NodeId signature, syntax::parse_signature(cur));
  f.signature = syntax::to_node(tree, signature);
  write_signature(tree, signature, f.written_signature);
  const auto inner_begin = static_cast<std::uint32_t>(tree.size());
  KELVO_CHECK(syntax::parse_inner_attrs(cur));
  attrs_since(inner_begin, f.inner_attributes);
  // A body a declarative macro passed on (`$b:block`) is the one brace group inside an invisible group.
  std::size_t open = cur.pos();
  if (cur.at_group(Delim::None) && item[open + 1].is_open(Delim::Brace) &&
      item.tree_end(open + 1) == open + item[open].partner)
    ++open;
  else if (!cur.at_group(Delim::Brace))
    return cur.error("expected curly braces");
  // The body is taken as it is: nothing inside the braces is examined.
  const std::size_t close = open + item[open].partner;
  f.brace = BraceSpans{item[open].span, item[close].span};
  f.body.append_range(item, open + 1, close);
  cur.bump_tree();
  if (!cur.eof()) return cur.error("unexpected token");
  return f;
}

MaybeItemFn MaybeItemFn::from_fn(const syntax::FnView& fn) {
  const syntax::SyntaxTree& tree = *fn.tree;
  const TokenStream& ts = tree.stream();
  auto is_inner_attr = [&](const syntax::NodeView& attr) { return ts[attr.record().first_token + 1].is_punct('!'); };
  MaybeItemFn f;
  for (const auto& attr : fn.attrs()) tree.print(attr.id, is_inner_attr(attr) ? f.inner_attributes : f.outer_attributes);
  if (auto vis = fn.visibility()) tree.print(vis->id, f.visibility);
  if (auto sig = fn.signature()) {
    f.signature = syntax::to_node(tree, sig->id);
    write_signature(tree, sig->id, f.written_signature);
  }
  if (auto body = fn.body()) {
    // `{`, the inner attributes, the statements, `}`.
    const syntax::NodeRecord& r = body->record();
    f.brace = BraceSpans{ts[r.first_token].span, ts[r.token_end - 1].span};
    for (const syntax::NodeView& c : body->children()) {
      tree.print(c.id, c.kind() == SyntaxKind::Attr && is_inner_attr(c) ? f.inner_attributes : f.body);
    }
  }
  return f;
}

}  // namespace kelvo
