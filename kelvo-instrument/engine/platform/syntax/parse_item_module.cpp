// Modules, `extern crate`, `use` trees and extern blocks.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

// `as` (Name | `_`)
Result<Node> parse_rename(Cursor& cur) {
  Node rename(SyntaxKind::Rename);
  KELVO_CHECK(cur.expect(Kw::As, rename));
  KELVO_TRY(Node name, parse_name_or_underscore(cur));
  rename.add(std::move(name));
  return rename;
}

Result<Node> parse_use_tree(Cursor& cur);

Result<Node> parse_use_tree_list(Cursor& cur) {
  Node list(SyntaxKind::UseTreeList);
  KELVO_CHECK(parse_group_list(cur, list, parse_use_tree));
  return list;
}

// `*` or `{ ... }` at the end of a use tree.
Status parse_use_tree_tail(Cursor& cur, Node& tree) {
  if (cur.eat_punct('*', tree)) return ok_status();
  if (!cur.at_group(Delim::Brace)) return cur.error("expected `*` or `{`");
  KELVO_TRY(Node list, parse_use_tree_list(cur));
  tree.add(std::move(list));
  return ok_status();
}

Result<Node> parse_use_tree(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node tree(SyntaxKind::UseTree);
  if (cur.at_punct('*') || cur.at_group(Delim::Brace)) {
    KELVO_CHECK(parse_use_tree_tail(cur, tree));
    return tree;
  }
  if (cur.at(Op::PathSep) && !is_path_segment_ident(cur.at(2))) {
    cur.bump(Op::PathSep, tree);
    KELVO_CHECK(parse_use_tree_tail(cur, tree));
    return tree;
  }
  KELVO_TRY(Node path, parse_path(cur, PathStyle::Mod));
  tree.add(std::move(path));
  if (cur.eat(Op::PathSep, tree)) {
    KELVO_CHECK(parse_use_tree_tail(cur, tree));
  } else if (cur.at(Kw::As)) {
    KELVO_TRY(Node rename, parse_rename(cur));
    tree.add(std::move(rename));
  }
  return tree;
}

}  // namespace

Result<Node> parse_module(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Module;
  cur.eat(Kw::Unsafe, item);
  KELVO_CHECK(cur.expect(Kw::Mod, item));
  KELVO_TRY(Node name, parse_name(cur));
  item.add(std::move(name));
  if (cur.eat_punct(';', item)) return item;
  if (!cur.at_group(Delim::Brace)) return cur.error("expected `;` or `{`");
  KELVO_TRY(Node body, parse_item_list(cur, SyntaxKind::ItemList));
  item.add(std::move(body));
  return item;
}

Result<Node> parse_extern_crate(Cursor& cur, Node item) {
  item.kind = SyntaxKind::ExternCrate;
  KELVO_CHECK(cur.expect(Kw::Extern, item));
  KELVO_CHECK(cur.expect(Kw::Crate, item));
  KELVO_TRY(Node name, parse_name_ref(cur));
  item.add(std::move(name));
  if (cur.at(Kw::As)) {
    KELVO_TRY(Node rename, parse_rename(cur));
    item.add(std::move(rename));
  }
  KELVO_CHECK(cur.expect_punct(';', item));
  return item;
}

Result<Node> parse_use(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Use;
  KELVO_CHECK(cur.expect(Kw::Use, item));
  KELVO_TRY(Node tree, parse_use_tree(cur));
  item.add(std::move(tree));
  KELVO_CHECK(cur.expect_punct(';', item));
  return item;
}

Result<Node> parse_extern_block(Cursor& cur, Node item) {
  item.kind = SyntaxKind::ExternBlock;
  cur.eat(Kw::Unsafe, item);
  KELVO_TRY(Node abi, parse_abi(cur));
  item.add(std::move(abi));
  KELVO_TRY(Node body, parse_item_list(cur, SyntaxKind::ExternItemList));
  item.add(std::move(body));
  return item;
}

}  // namespace kelvo::syntax
