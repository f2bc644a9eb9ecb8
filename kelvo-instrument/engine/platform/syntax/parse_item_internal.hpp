// Helpers shared by the item parse files.
#pragma once

#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {

// The kind of item whose qualifiers and keyword start at tree `n` (after attributes and
// visibility), or nothing. Plain macro calls are not recognised here.
std::optional<SyntaxKind> item_kind_at(const Cursor& cur, std::size_t n);
// Inner attributes, then items until the end of the cursor's range, into `node`.
Status parse_items_until_end(Cursor& cur, Node& node);
// `{` inner attributes and items `}` as a node of `kind` (ItemList, AssocItemList, ExternItemList).
Result<Node> parse_item_list(Cursor& cur, SyntaxKind kind);

// Optional parts, added to `node` when present: GenericParamList at `<`, WhereClause at `where`.
Status parse_opt_generics(Cursor& cur, Node& node);
Status parse_opt_where(Cursor& cur, Node& node);

// Each takes the node begun with the item's attributes and visibility, the cursor at the
// item's first qualifier or keyword.
Result<Node> parse_struct(Cursor& cur, Node item);  // also unions
Result<Node> parse_enum(Cursor& cur, Node item);
Result<Node> parse_trait(Cursor& cur, Node item);   // also trait aliases
Result<Node> parse_impl(Cursor& cur, Node item);
Result<Node> parse_type_alias(Cursor& cur, Node item);
Result<Node> parse_const_or_static(Cursor& cur, Node item);
Result<Node> parse_module(Cursor& cur, Node item);
Result<Node> parse_extern_crate(Cursor& cur, Node item);
Result<Node> parse_use(Cursor& cur, Node item);
Result<Node> parse_extern_block(Cursor& cur, Node item);
Result<Node> parse_macro_rules(Cursor& cur, Node item);  // no visibility in `item`
Result<Node> parse_macro_def(Cursor& cur, Node item);
Result<Node> parse_macro_item(Cursor& cur, Node item);   // `path!(...);`, no visibility in `item`

}  // namespace kelvo::syntax
