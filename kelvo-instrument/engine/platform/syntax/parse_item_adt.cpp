// Structures, unions and enumerations, with their fields and variants.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

// parse_visibility_or_error completes a node even when there is no `pub`, so a field or variant
// read through here gets a Visibility child that may hold no tokens.
Status parse_attrs_and_visibility(Cursor& cur) {
  KELVO_CHECK(parse_outer_attrs(cur));
  KELVO_CHECK(parse_visibility_or_error(cur));
  return ok_status();
}

// Attr* Visibility [`unsafe`] Name `:` type [`=` expr]
Result<NodeId> parse_record_field(Cursor& cur) {
  Open field = cur.open(SyntaxKind::RecordField);
  KELVO_CHECK(parse_attrs_and_visibility(cur));
  cur.eat(Kw::Unsafe);
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(cur.expect_punct(':'));
  KELVO_CHECK(parse_type(cur));
  if (cur.eat_punct('=')) {
    KELVO_CHECK(parse_expr(cur));
  }
  return cur.complete(field);
}

Result<NodeId> parse_tuple_field(Cursor& cur) {
  Open field = cur.open(SyntaxKind::TupleField);
  KELVO_CHECK(parse_attrs_and_visibility(cur));
  KELVO_CHECK(parse_type(cur));
  return cur.complete(field);
}

// The list node is opened while the cursor still stands before the group, so the delimiters fall
// inside the list and not beside it.
template <class F>
Result<NodeId> parse_field_group(Cursor& cur, SyntaxKind kind, F&& field) {
  Open list = cur.open(kind);
  KELVO_CHECK(parse_group_list(cur, field));
  return cur.complete(list);
}

Result<NodeId> parse_record_fields(Cursor& cur) {
  return parse_field_group(cur, SyntaxKind::RecordFieldList, parse_record_field);
}
Result<NodeId> parse_tuple_fields(Cursor& cur) {
  return parse_field_group(cur, SyntaxKind::TupleFieldList, parse_tuple_field);
}

// The payload comes before the discriminant, and both are optional: `C { x: i32 }`, `D = 5` and
// plain `A` all pass. A visibility is accepted here too, as in `pub(crate) F`.
Result<NodeId> parse_variant(Cursor& cur) {
  Open variant = cur.open(SyntaxKind::Variant);
  KELVO_CHECK(parse_attrs_and_visibility(cur));
  KELVO_CHECK(parse_name(cur));
  if (cur.at_group(Delim::Brace)) {
    KELVO_CHECK(parse_record_fields(cur));
  } else if (cur.at_group(Delim::Paren)) {
    KELVO_CHECK(parse_tuple_fields(cur));
  }
  if (cur.eat_punct('=')) {
    KELVO_CHECK(parse_expr(cur));
  }
  return cur.complete(variant);
}

}  // namespace

Result<NodeId> parse_struct(Cursor& cur, Open item) {
  item.kind = cur.at(Kw::Union) ? SyntaxKind::Union : SyntaxKind::Struct;
  cur.bump();
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(parse_opt_generics(cur));
  // Must be read before the clause is consumed. A where clause stands before a record's braces but
  // after a tuple's parentheses, so in `struct S<T> where T: Copy (T);` the parentheses are not
  // taken as fields and the `;` check reports them.
  bool has_where = cur.at(Kw::Where);
  KELVO_CHECK(parse_opt_where(cur));
  if (cur.at_group(Delim::Brace)) {
    KELVO_CHECK(parse_record_fields(cur));
    return cur.complete(item);
  }
  if (item.kind == SyntaxKind::Struct && cur.at_group(Delim::Paren) && !has_where) {
    KELVO_CHECK(parse_tuple_fields(cur));
    KELVO_CHECK(parse_opt_where(cur));
  }
  // A union has the record form only: `union U(u8);` stops at the `(`, column 8. A unit struct
  // such as `struct S;` goes on to the `;` below.
  if (item.kind == SyntaxKind::Union) return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(item);
}

Result<NodeId> parse_enum(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Enum;
  cur.bump();
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(parse_opt_generics(cur));
  KELVO_CHECK(parse_opt_where(cur));
  if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  KELVO_CHECK(parse_field_group(cur, SyntaxKind::VariantList, parse_variant));
  return cur.complete(item);
}

}  // namespace kelvo::syntax
