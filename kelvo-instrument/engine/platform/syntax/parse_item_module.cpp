// Modules, `extern crate`, `use` trees and extern blocks.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

// `as` (Name | `_`)
Result<NodeId> parse_rename(Cursor& cur) {
  Open rename = cur.open(SyntaxKind::Rename);
  KELVO_CHECK(cur.expect(Kw::As));
  KELVO_CHECK(parse_name_or_underscore(cur));
  return cur.complete(rename);
}

// Declared ahead because a list holds trees and a tree may end in a list.
Result<NodeId> parse_use_tree(Cursor& cur);

Result<NodeId> parse_use_tree_list(Cursor& cur) {
  Open list = cur.open(SyntaxKind::UseTreeList);
  KELVO_CHECK(parse_group_list(cur, parse_use_tree));
  return cur.complete(list);
}

// `*` or `{ ... }` at the end of a use tree.
Status parse_use_tree_tail(Cursor& cur) {
  if (cur.eat_punct('*')) return ok_status();
  if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedStarOrBrace>());
  KELVO_CHECK(parse_use_tree_list(cur));
  return ok_status();
}

Result<NodeId> parse_use_tree(Cursor& cur) {
  // Braces may nest without limit, as in `{{{a}}}`, and each level comes back through here, so the
  // recursion is counted against the parse's depth.
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Open tree = cur.open(SyntaxKind::UseTree);
  if (cur.at_punct('*') || cur.at_group(Delim::Brace)) {
    KELVO_CHECK(parse_use_tree_tail(cur));
    return cur.complete(tree);
  }
  // The `::` takes up two tokens, so index 2 is what follows it. `::{a, b}` and `::*` have no path
  // at all and go straight to the tail; `::std::vec::Vec` is left to parse_path.
  if (cur.at(Op::PathSep) && !is_path_segment_ident(cur.at(2))) {
    cur.bump(Op::PathSep);
    KELVO_CHECK(parse_use_tree_tail(cur));
    return cur.complete(tree);
  }
  KELVO_CHECK(parse_path(cur, PathStyle::Mod));
  // The path stops before a `::` that no segment follows: in `a::b::{self}` it takes `a::b` and
  // this eats the rest of the prefix. A rename is tried only without a tail, so after `a::*` an
  // `as` is left for the caller to refuse.
  if (cur.eat(Op::PathSep)) {
    KELVO_CHECK(parse_use_tree_tail(cur));
  } else if (cur.at(Kw::As)) {
    KELVO_CHECK(parse_rename(cur));
  }
  return cur.complete(tree);
}

}  // namespace

Result<NodeId> parse_module(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Module;
  cur.eat(Kw::Unsafe);
  KELVO_CHECK(cur.expect(Kw::Mod));
  KELVO_CHECK(parse_name(cur));
  // `mod m;` has no ItemList child, which tells it apart from `mod m {}` with an empty list.
  if (cur.eat_punct(';')) return cur.complete(item);
  if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedSemiOrBrace>());
  KELVO_CHECK(parse_item_list(cur, SyntaxKind::ItemList));
  return cur.complete(item);
}

Result<NodeId> parse_extern_crate(Cursor& cur, Open item) {
  item.kind = SyntaxKind::ExternCrate;
  KELVO_CHECK(cur.expect(Kw::Extern));
  KELVO_CHECK(cur.expect(Kw::Crate));
  KELVO_CHECK(parse_name_ref(cur));
  if (cur.at(Kw::As)) {
    KELVO_CHECK(parse_rename(cur));
  }
  KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(item);
}

Result<NodeId> parse_use(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Use;
  KELVO_CHECK(cur.expect(Kw::Use));
  KELVO_CHECK(parse_use_tree(cur));
  KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(item);
}

Result<NodeId> parse_extern_block(Cursor& cur, Open item) {
  item.kind = SyntaxKind::ExternBlock;
  cur.eat(Kw::Unsafe);
  KELVO_CHECK(parse_abi(cur));
  // The contents are read as ordinary items; `fn f();` passes because parse_fn_body accepts a `;`
  // in place of a block.
  KELVO_CHECK(parse_item_list(cur, SyntaxKind::ExternItemList));
  return cur.complete(item);
}

}  // namespace kelvo::syntax
