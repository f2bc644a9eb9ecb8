// Traits, trait aliases, impls, type aliases, constants and statics.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

// `impl<` opens generic parameters, not a qualified type `impl <T as Tr>::X`.
bool at_impl_generics(const Cursor& cur) {
  if (!cur.at_punct('<')) return false;
  if (cur.at_punct('>', 1) || cur.at_punct('#', 1) || at_lifetime(cur, 1) || cur.at(Kw::Const, 1)) return true;
  return cur.at_ident(1) &&
         (cur.at_punct('>', 2) || cur.at_punct(',', 2) || cur.at_punct(':', 2) || cur.at_punct('=', 2));
}

Status add_type(Cursor& cur, Node& item) {
  KELVO_TRY(Node ty, parse_type(cur));
  item.add(std::move(ty));
  return ok_status();
}

}  // namespace

Result<Node> parse_trait(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Trait;
  cur.eat(Kw::Unsafe, item);
  cur.eat(Kw::Auto, item);
  KELVO_CHECK(cur.expect(Kw::Trait, item));
  KELVO_TRY(Node name, parse_name(cur));
  item.add(std::move(name));
  KELVO_CHECK(parse_opt_generics(cur, item));
  if (cur.eat_punct('=', item)) {
    item.kind = SyntaxKind::TraitAlias;
    if (at_type_bound_start(cur)) {
      KELVO_TRY(Node bounds, parse_type_bound_list(cur));
      item.add(std::move(bounds));
    }
    KELVO_CHECK(parse_opt_where(cur, item));
    KELVO_CHECK(cur.expect_punct(';', item));
    return item;
  }
  KELVO_CHECK(parse_opt_colon_bounds(cur, item));
  KELVO_CHECK(parse_opt_where(cur, item));
  KELVO_TRY(Node body, parse_item_list(cur, SyntaxKind::AssocItemList));
  item.add(std::move(body));
  return item;
}

Result<Node> parse_impl(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Impl;
  cur.eat(Kw::Default, item);
  cur.eat(Kw::Unsafe, item);
  KELVO_CHECK(cur.expect(Kw::Impl, item));
  if (at_impl_generics(cur)) KELVO_CHECK(parse_opt_generics(cur, item));
  cur.eat(Kw::Const, item);
  // A negative impl, unless the `!` is the never type itself (`impl ! {}`).
  if (cur.at_punct('!') && !cur.at_group(Delim::Brace, 1)) cur.bump_into(item);
  KELVO_CHECK(add_type(cur, item));
  if (cur.eat(Kw::For, item)) KELVO_CHECK(add_type(cur, item));
  KELVO_CHECK(parse_opt_where(cur, item));
  KELVO_TRY(Node body, parse_item_list(cur, SyntaxKind::AssocItemList));
  item.add(std::move(body));
  return item;
}

Result<Node> parse_type_alias(Cursor& cur, Node item) {
  item.kind = SyntaxKind::TypeAlias;
  cur.eat(Kw::Default, item);
  KELVO_CHECK(cur.expect(Kw::Type, item));
  KELVO_TRY(Node name, parse_name(cur));
  item.add(std::move(name));
  KELVO_CHECK(parse_opt_generics(cur, item));
  KELVO_CHECK(parse_opt_colon_bounds(cur, item));
  KELVO_CHECK(parse_opt_where(cur, item));
  if (cur.eat_punct('=', item)) {
    KELVO_CHECK(add_type(cur, item));
    KELVO_CHECK(parse_opt_where(cur, item));
  }
  KELVO_CHECK(cur.expect_punct(';', item));
  return item;
}

Result<Node> parse_const_or_static(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Const;
  cur.eat(Kw::Default, item);
  if (!cur.eat(Kw::Unsafe, item)) cur.eat(Kw::Safe, item);
  if (cur.eat(Kw::Static, item)) {
    item.kind = SyntaxKind::Static;
    cur.eat(Kw::Mut, item);
  } else {
    KELVO_CHECK(cur.expect(Kw::Const, item));
  }
  KELVO_TRY(Node name, item.kind == SyntaxKind::Const ? parse_name_or_underscore(cur) : parse_name(cur));
  item.add(std::move(name));
  if (item.kind == SyntaxKind::Const) KELVO_CHECK(parse_opt_generics(cur, item));
  KELVO_CHECK(cur.expect_punct(':', item));
  KELVO_CHECK(add_type(cur, item));
  if (cur.eat_punct('=', item)) {
    KELVO_TRY(Node value, parse_expr(cur));
    item.add(std::move(value));
  }
  if (item.kind == SyntaxKind::Const) KELVO_CHECK(parse_opt_where(cur, item));
  KELVO_CHECK(cur.expect_punct(';', item));
  return item;
}

}  // namespace kelvo::syntax
