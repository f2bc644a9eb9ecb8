// Traits, trait aliases, impls, type aliases, constants and statics.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

// `impl<` opens generic parameters, not a qualified type `impl <T as Tr>::X`.
bool at_impl_generics(const Cursor& cur) {
  // Only looks ahead and consumes nothing. `<>`, `<#`, `<'a` and `<const` settle it at once; after
  // an identifier the next token decides. `<T>` and `<T: Send>` open parameters, while in `<S as
  // Tr>::A` the `as` matches nothing, so parse_type gets the `<`.
  if (!cur.at_punct('<')) return false;
  if (cur.at_punct('>', 1) || cur.at_punct('#', 1) || at_lifetime(cur, 1) || cur.at(Kw::Const, 1)) return true;
  return cur.at_ident(1) &&
         (cur.at_punct('>', 2) || cur.at_punct(',', 2) || cur.at_punct(':', 2) || cur.at_punct('=', 2));
}

}  // namespace

Result<NodeId> parse_trait(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Trait;
  cur.eat(Kw::Unsafe);
  cur.eat(Kw::Auto);
  KELVO_CHECK(cur.expect(Kw::Trait));
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(parse_opt_generics(cur));
  if (cur.eat_punct('=')) {
    // A trait and an alias look alike up to the `=`, so the kind is corrected only here.
    item.kind = SyntaxKind::TraitAlias;
    // The bounds may be empty, as in `trait A = ;`, so the list is parsed only if one starts.
    if (at_type_bound_start(cur)) {
      KELVO_CHECK(parse_type_bound_list(cur));
    }
    KELVO_CHECK(parse_opt_where(cur));
    KELVO_CHECK(cur.expect_punct(';'));
    return cur.complete(item);
  }
  KELVO_CHECK(parse_opt_colon_bounds(cur));
  KELVO_CHECK(parse_opt_where(cur));
  KELVO_CHECK(parse_item_list(cur, SyntaxKind::AssocItemList));
  return cur.complete(item);
}

Result<NodeId> parse_impl(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Impl;
  cur.eat(Kw::Default);
  cur.eat(Kw::Unsafe);
  KELVO_CHECK(cur.expect(Kw::Impl));
  if (at_impl_generics(cur)) KELVO_CHECK(parse_opt_generics(cur));
  cur.eat(Kw::Const);
  // A negative impl, unless the `!` is the never type itself (`impl ! {}`).
  if (cur.at_punct('!') && !cur.at_group(Delim::Brace, 1)) cur.bump();
  // This is the trait if `for` follows and the implementing type if not; both are parsed as types.
  KELVO_CHECK(parse_type(cur));
  if (cur.eat(Kw::For)) KELVO_CHECK(parse_type(cur));
  KELVO_CHECK(parse_opt_where(cur));
  KELVO_CHECK(parse_item_list(cur, SyntaxKind::AssocItemList));
  return cur.complete(item);
}

Result<NodeId> parse_type_alias(Cursor& cur, Open item) {
  item.kind = SyntaxKind::TypeAlias;
  cur.eat(Kw::Default);
  KELVO_CHECK(cur.expect(Kw::Type));
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(parse_opt_generics(cur));
  KELVO_CHECK(parse_opt_colon_bounds(cur));
  KELVO_CHECK(parse_opt_where(cur));
  // The value is optional, as for an associated `type A: Clone;`. A where clause may stand on
  // either side of it, but the second is looked for only after a value.
  if (cur.eat_punct('=')) {
    KELVO_CHECK(parse_type(cur));
    KELVO_CHECK(parse_opt_where(cur));
  }
  KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(item);
}

Result<NodeId> parse_const_or_static(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Const;
  cur.eat(Kw::Default);
  // At most one of the two is taken; a second qualifier then fails at the expected `const`.
  if (!cur.eat(Kw::Unsafe)) cur.eat(Kw::Safe);
  if (cur.eat(Kw::Static)) {
    item.kind = SyntaxKind::Static;
    cur.eat(Kw::Mut);
  } else {
    KELVO_CHECK(cur.expect(Kw::Const));
  }
  // Only a constant may be called `_`. Generic parameters and a where clause are likewise tried
  // for constants alone, so on a static they fail at the expected `:` or `;`.
  KELVO_CHECK(item.kind == SyntaxKind::Const ? parse_name_or_underscore(cur) : parse_name(cur));
  if (item.kind == SyntaxKind::Const) KELVO_CHECK(parse_opt_generics(cur));
  KELVO_CHECK(cur.expect_punct(':'));
  KELVO_CHECK(parse_type(cur));
  // The value is optional too, which lets `static X: u8;` parse inside an extern block.
  if (cur.eat_punct('=')) {
    KELVO_CHECK(parse_expr(cur));
  }
  if (item.kind == SyntaxKind::Const) KELVO_CHECK(parse_opt_where(cur));
  KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(item);
}

}  // namespace kelvo::syntax
