// Helpers shared by the item parse files.
#pragma once

#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {

// The kind of item whose qualifiers and keyword start at tree `n` (after attributes and
// visibility), or nothing. Plain macro calls are not recognised here.
std::optional<SyntaxKind> item_kind_at(const Cursor& cur, std::size_t n);
// Inner attributes, then items until the end of the cursor's range.
Status parse_items_until_end(Cursor& cur);
// `{` inner attributes and items `}` as a node of `kind` (ItemList, AssocItemList, ExternItemList).
Result<NodeId> parse_item_list(Cursor& cur, SyntaxKind kind);

// Optional parts: GenericParamList at `<`, WhereClause at `where`.
Status parse_opt_generics(Cursor& cur);
Status parse_opt_where(Cursor& cur);

// Each takes the node opened before the item's attributes and visibility, the cursor at the
// item's first qualifier or keyword, and sets its kind.
Result<NodeId> parse_struct(Cursor& cur, Open item);  // also unions
Result<NodeId> parse_enum(Cursor& cur, Open item);
Result<NodeId> parse_trait(Cursor& cur, Open item);   // also trait aliases
Result<NodeId> parse_impl(Cursor& cur, Open item);
Result<NodeId> parse_type_alias(Cursor& cur, Open item);
Result<NodeId> parse_const_or_static(Cursor& cur, Open item);
Result<NodeId> parse_module(Cursor& cur, Open item);
Result<NodeId> parse_extern_crate(Cursor& cur, Open item);
Result<NodeId> parse_use(Cursor& cur, Open item);
Result<NodeId> parse_extern_block(Cursor& cur, Open item);
Result<NodeId> parse_macro_rules(Cursor& cur, Open item);  // no visibility in `item`
Result<NodeId> parse_macro_def(Cursor& cur, Open item);
Result<NodeId> parse_macro_item(Cursor& cur, Open item);   // `path!(...);`, no visibility in `item`

}  // namespace kelvo::syntax
