// Structures, unions and enumerations, with their fields and variants.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

Status add_attrs_and_visibility(Cursor& cur, Node& node) {
  KELVO_TRY(auto attrs, parse_outer_attrs(cur));
  for (auto& a : attrs) node.add(std::move(a));
  KELVO_TRY(Node vis, parse_visibility_or_error(cur));
  node.add(std::move(vis));
  return ok_status();
}

// Attr* Visibility [`unsafe`] Name `:` type [`=` expr]
Result<Node> parse_record_field(Cursor& cur) {
  Node field(SyntaxKind::RecordField);
  KELVO_CHECK(add_attrs_and_visibility(cur, field));
  cur.eat(Kw::Unsafe, field);
  KELVO_TRY(Node name, parse_name(cur));
  field.add(std::move(name));
  KELVO_CHECK(cur.expect_punct(':', field));
  KELVO_TRY(Node ty, parse_type(cur));
  field.add(std::move(ty));
  if (cur.eat_punct('=', field)) {
    KELVO_TRY(Node value, parse_expr(cur));
    field.add(std::move(value));
  }
  return field;
}

Result<Node> parse_tuple_field(Cursor& cur) {
  Node field(SyntaxKind::TupleField);
  KELVO_CHECK(add_attrs_and_visibility(cur, field));
  KELVO_TRY(Node ty, parse_type(cur));
  field.add(std::move(ty));
  return field;
}

template <class F>
Result<Node> parse_field_group(Cursor& cur, SyntaxKind kind, F&& field) {
  Node list(kind);
  KELVO_CHECK(parse_group_list(cur, list, field));
  return list;
}

Result<Node> parse_record_fields(Cursor& cur) {
  return parse_field_group(cur, SyntaxKind::RecordFieldList, parse_record_field);
}
Result<Node> parse_tuple_fields(Cursor& cur) {
  return parse_field_group(cur, SyntaxKind::TupleFieldList, parse_tuple_field);
}

Result<Node> parse_variant(Cursor& cur) {
  Node variant(SyntaxKind::Variant);
  KELVO_CHECK(add_attrs_and_visibility(cur, variant));
  KELVO_TRY(Node name, parse_name(cur));
  variant.add(std::move(name));
  if (cur.at_group(Delim::Brace)) {
    KELVO_TRY(Node fields, parse_record_fields(cur));
    variant.add(std::move(fields));
  } else if (cur.at_group(Delim::Paren)) {
    KELVO_TRY(Node fields, parse_tuple_fields(cur));
    variant.add(std::move(fields));
  }
  if (cur.eat_punct('=', variant)) {
    KELVO_TRY(Node value, parse_expr(cur));
    variant.add(std::move(value));
  }
  return variant;
}

}  // namespace

Result<Node> parse_struct(Cursor& cur, Node item) {
  item.kind = cur.at(Kw::Union) ? SyntaxKind::Union : SyntaxKind::Struct;
  cur.bump_into(item);
  KELVO_TRY(Node name, parse_name(cur));
  item.add(std::move(name));
  KELVO_CHECK(parse_opt_generics(cur, item));
  KELVO_CHECK(parse_opt_where(cur, item));
  if (cur.at_group(Delim::Brace)) {
    KELVO_TRY(Node fields, parse_record_fields(cur));
    item.add(std::move(fields));
    return item;
  }
  if (item.kind == SyntaxKind::Struct && cur.at_group(Delim::Paren) && !item.child(SyntaxKind::WhereClause)) {
    KELVO_TRY(Node fields, parse_tuple_fields(cur));
    item.add(std::move(fields));
    KELVO_CHECK(parse_opt_where(cur, item));
  }
  if (item.kind == SyntaxKind::Union && !item.child(SyntaxKind::RecordFieldList))
    return cur.error("expected curly braces");
  KELVO_CHECK(cur.expect_punct(';', item));
  return item;
}

Result<Node> parse_enum(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Enum;
  cur.bump_into(item);
  KELVO_TRY(Node name, parse_name(cur));
  item.add(std::move(name));
  KELVO_CHECK(parse_opt_generics(cur, item));
  KELVO_CHECK(parse_opt_where(cur, item));
  if (!cur.at_group(Delim::Brace)) return cur.error("expected curly braces");
  KELVO_TRY(Node variants, parse_field_group(cur, SyntaxKind::VariantList, parse_variant));
  item.add(std::move(variants));
  return item;
}

}  // namespace kelvo::syntax
