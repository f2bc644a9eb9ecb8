#include "src/expand/maybe_item_fn.hpp"

#include "platform/syntax/parser.hpp"

namespace kelvo {
namespace {

using syntax::NodeId;
using syntax::SyntaxKind;

}  // namespace

Result<MaybeItemFn> MaybeItemFn::parse(const TokenStream& item) {
  syntax::ParseState state;
  syntax::Cursor cur(item, state);
  const syntax::SyntaxTree& tree = cur.tree();
  // The attributes parsed from node `begin` on.
  auto attrs_since = [&](std::uint32_t begin) {
    return tree.roots_between(begin, static_cast<std::uint32_t>(tree.size()));
  };
  MaybeItemFn f;
  KELVO_CHECK(syntax::parse_outer_attrs(cur));
  f.outer_attributes = attrs_since(0);
  f.visibility = syntax::opt_visibility(cur);
  KELVO_TRY(f.signature, syntax::parse_signature(cur));
  const auto inner_begin = static_cast<std::uint32_t>(tree.size());
  KELVO_CHECK(syntax::parse_inner_attrs(cur));
  f.inner_attributes = attrs_since(inner_begin);
  // A body a declarative macro passed on (`$b:block`) is the one brace group inside an invisible group.
  std::size_t open = cur.pos();
  if (cur.at_group(Delim::None) && item[open + 1].is_open(Delim::Brace) &&
      item.tree_end(open + 1) == open + item[open].partner())
    ++open;
  else if (!cur.at_group(Delim::Brace))
    return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  // The body is taken as it is: nothing inside the braces is examined.
  const std::size_t close = open + item[open].partner();
  f.brace = BraceSpans{item[open].span, item[close].span};
  f.body.append_range(item, open + 1, close);
  cur.bump_tree();
  if (!cur.eof()) return cur.error(diagnostic<Diag::UnexpectedToken>());
  f.tree = std::move(state.tree).finish();
  return f;
}

MaybeItemFn MaybeItemFn::from_fn(const syntax::FnView& fn) {
  const syntax::SyntaxTree& tree = *fn.tree;
  const TokenStream& ts = tree.stream();
  auto is_inner_attr = [&](const syntax::NodeView& attr) { return ts[attr.record().first_token + 1].is_punct('!'); };
  MaybeItemFn f;
  // Only the nodes the model refers to are copied, not the body's: each kept subtree's root
  // is, in the copy, the node after the subtrees kept before it.
  std::vector<NodeId> kept;
  std::uint32_t copied = 0;
  auto keep = [&](const syntax::NodeView& n) {
    kept.push_back(n.id);
    copied += n.record().size;
    return NodeId{copied - 1};
  };
  for (const auto& attr : fn.attrs()) (is_inner_attr(attr) ? f.inner_attributes : f.outer_attributes).push_back(keep(attr));
  if (auto vis = fn.visibility()) f.visibility = keep(*vis);
  if (auto sig = fn.signature()) f.signature = keep(*sig);
  if (auto body = fn.body()) {
    // `{`, the inner attributes, the statements, `}`.
    const syntax::NodeRecord& r = body->record();
    f.brace = BraceSpans{ts[r.first_token].span, ts[r.token_end - 1].span};
    // A statement prints as one reference per token tree: room for every tree of the braces' contents
    // at once, not by doubling as statements come.
    f.body.reserve(ts.trees_in(r.first_token + 1, r.token_end - 1));
    for (const syntax::NodeView& c : body->children()) {
      if (c.kind() == SyntaxKind::Attr && is_inner_attr(c))
        f.inner_attributes.push_back(keep(c));
      else
        tree.print(c.id, f.body);
    }
  }
  f.tree = tree.copy(kept);
  return f;
}

}  // namespace kelvo
