/*
 * Runs `parse_type` over Rust type snippets and checks the root kind, the child kinds or the exact
 * error. Well-formed text goes through `round_trip`, malformed text through `expect_error`, and a
 * stream built by hand or nested very deeply through `parse_all`. One check drives a cursor
 * directly instead, since it looks at what `parse_type_no_bounds` leaves unread. The tables hold
 * the grammar's near misses side by side, so a new type form belongs next to the one it could be
 * confused with.
 */
#include "platform/syntax/parse_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::syntax {
namespace {

using test::BadCase;
using test::child_kinds;
using test::round_trip;

// The entry that the helpers are given: the variant that takes `+` bounds, so `A + Send` is one
// type here.
Result<NodeId> type(Cursor& cur) { return parse_type(cur); }

TEST(ParseType, KindsRoundTrip) {
  struct Case {
    std::string_view src;
    SyntaxKind kind;
  };
  // Neighbours differ by one decision: `(u8,)` is a tuple but `(u8)` a ParenType, `dyn` alone is a
  // trait object but `dyn::a` a path, and `Fn() -> u8` stays a path while `A + Send` becomes a
  // DynTraitType.
  const Case cases[] = {
      {"u8", SyntaxKind::PathType},
      {"::std::vec::Vec<u8>", SyntaxKind::PathType},
      {"a::B<'a, T, 3, -1, { N + 1 }, true>::C", SyntaxKind::PathType},
      {"Vec::<u8>", SyntaxKind::PathType},
      {"<T as Iterator>::Item", SyntaxKind::PathType},
      {"<T>::Assoc", SyntaxKind::PathType},
      {"Iterator<Item = u8, Item2: Clone + Send, Gat<'a> = &'a u8, N = 3>", SyntaxKind::PathType},
      {"Box<dyn Fn(u8, &str) -> Result<(), E> + Send + 'static>", SyntaxKind::PathType},
      {"Vec<Vec<u8>>", SyntaxKind::PathType},
      {"&'a mut T", SyntaxKind::RefType},
      {"&&T", SyntaxKind::RefType},
      {"*const T", SyntaxKind::PtrType},
      {"*mut *const T", SyntaxKind::PtrType},
      {"[u8]", SyntaxKind::SliceType},
      {"[u8; 4]", SyntaxKind::ArrayType},
      {"[[u8; N]; M * 2]", SyntaxKind::ArrayType},
      {"()", SyntaxKind::TupleType},
      {"(u8,)", SyntaxKind::TupleType},
      {"(u8, String)", SyntaxKind::TupleType},
      {"(u8)", SyntaxKind::ParenType},
      {"(dyn A + B)", SyntaxKind::ParenType},
      {"!", SyntaxKind::NeverType},
      {"_", SyntaxKind::InferType},
      {"impl Iterator<Item = u8> + '_", SyntaxKind::ImplTraitType},
      {"impl Sized + use<'a, T, Self>", SyntaxKind::ImplTraitType},
      {"impl ~const Drop + ?Sized + (for<'a> Fn(&'a u8))", SyntaxKind::ImplTraitType},
      {"impl async Fn() + const Tr", SyntaxKind::ImplTraitType},
      {"dyn A + 'a", SyntaxKind::DynTraitType},
      {"dyn", SyntaxKind::DynTraitType},
      {"impl", SyntaxKind::ImplTraitType},
      {"dyn::a", SyntaxKind::PathType},
      {"dyn for<'a> Fn(&'a u8) -> &'a u8", SyntaxKind::DynTraitType},
      {"A + Send", SyntaxKind::DynTraitType},
      {"for<'a> Tr<'a> + Send", SyntaxKind::DynTraitType},
      {"?Sized", SyntaxKind::DynTraitType},
      {"fn()", SyntaxKind::FnPtrType},
      {"fn(u8, name: &str, _: u8) -> u8", SyntaxKind::FnPtrType},
      {"for<'a> unsafe extern \"C\" fn(&'a u8, ...) -> !", SyntaxKind::FnPtrType},
      {"extern fn(#[a] x: u8)", SyntaxKind::FnPtrType},
      {"m!(u8)", SyntaxKind::MacroType},
      {"a::m![x]", SyntaxKind::MacroType},
      {"Fn() -> u8", SyntaxKind::PathType},
  };
  for (const Case& c : cases) {
    auto ty = round_trip(c.src, type);
    // A failed parse has no kind to read; the loop still goes on to the remaining snippets.
    if (ty) {
      EXPECT_EQ(kind_name(ty->kind()), kind_name(c.kind)) << c.src;
    }
  }
}

TEST(ParseType, GenericArgumentKinds) {
  auto ty = round_trip("T<'a, u8, 3, { 1 }, Item = u8, Bound: Copy>", type);
  ASSERT_TRUE(ty);
  // `ty` is the PathType itself, so the argument list is looked up among the children of the node
  // two levels below it.
  auto args = ty->first_child()->first_child()->first_child(SyntaxKind::GenericArgList);
  // Six arguments give four kinds: `3` and `{ 1 }` are both ConstArg, and `Item = u8` and `Bound:
  // Copy` are both AssocTypeArg.
  EXPECT_EQ(child_kinds(*args), "LifetimeArg TypeArg ConstArg ConstArg AssocTypeArg AssocTypeArg");
}

TEST(ParseType, PlusBindsWhereTheGrammarAllowsIt) {
  // `+` after `&`, `*const` and fn-pointer return types is not part of the type.
  const BadCase no_plus[] = {
      {"&dyn A + B", "unexpected token", 8},
      {"&A + B", "unexpected token", 4},
      {"*const dyn A + B", "unexpected token", 14},
      {"fn() -> A + B", "unexpected token", 11},
  };
  // The number is the 1-based column of the token left over: in `&A + B` the type ends after `A`,
  // so the `+` at column 4 is refused.
  for (const BadCase& c : no_plus) test::expect_error(c, type);
  // The return type of `Fn() -> A` takes no `+`: the bound list of `impl` goes on.
  auto sugar = round_trip("impl Fn() -> A + B", type);
  ASSERT_TRUE(sugar);
  // Two bounds show that `B` joined the list of `impl`; had the return type taken the `+`, there
  // would be one.
  EXPECT_EQ(child_kinds(*sugar->first_child()), "TypeBound TypeBound");
  // In a generic argument the `+` belongs to the bare trait object.
  auto boxed = round_trip("Box<A + B>", type);
  ASSERT_TRUE(boxed);
  auto arg = boxed->first_child()->first_child()->first_child(SyntaxKind::GenericArgList)->first_child();
  EXPECT_EQ(child_kinds(*arg), "DynTraitType");
  // parse_type_no_bounds leaves the `+` to its caller.
  Lexed lx = test::lex_ok("A + B");
  ParseState st;
  Cursor cur(lx.tokens, st);
  auto nb = parse_type_no_bounds(cur);
  ASSERT_TRUE(nb);
  EXPECT_EQ(kind_name(cur.tree().kind(*nb)), "PathType");
  // The same text gives a DynTraitType through `parse_type`; here the cursor must still stand on
  // the `+`.
  EXPECT_TRUE(cur.at_punct('+'));
}

TEST(ParseType, InvisibleGroupIsGroupType) {
  // The group has no visible delimiters to write in source text, so the stream is made token by
  // token, with spans 1 to 4 all different so that the last comparison can tell each token's
  // origin.
  TokenStream ts;
  ts.punct('&', Spacing::Alone, 1);
  ts.open(Delim::None, 2);
  ts.ident("u8", 3);
  ts.close(4);
  auto ty = test::parse_all(ts, type);
  ASSERT_TRUE(ty) << ty.error().message();
  EXPECT_EQ(child_kinds(*ty), "GroupType");
  EXPECT_EQ(child_kinds(*ty->first_child()), "PathType");
  EXPECT_EQ(render_with_spans(ty->tokens()), render_with_spans(ts));
}

TEST(ParseType, Errors) {
  const BadCase cases[] = {
      {"*T", "expected `mut` or `const`", 2},
      {"&", "unexpected end of input, expected type", 0},
      {"Vec<u8", "unexpected end of input, expected `,` or `>`", 0},
      {"Vec<u8 u8>", "expected `,` or `>`", 8},
      {"[u8 4]", "expected `;` or `]`", 5},
      {"(u8 u8)", "expected `,`", 5},
      {"fn", "unexpected end of input, expected parentheses", 0},
      {"<T as>::x", "expected identifier", 6},
      {"<T>", "unexpected end of input, expected `::`", 0},
      {"a::fn", "unexpected token", 2},
      {"{}", "expected type", 1},
      {"dyn + Send", "unexpected token", 5},
  };
  // Column 0 stands for the end of input. In `dyn + Send` the lone `dyn` is already a type, so the
  // error falls on the `+` at column 5; in `a::fn` the path stops after `a`, and the `::` at
  // column 2 is left over.
  for (const BadCase& c : cases) test::expect_error(c, type);
}

TEST(ParseType, NestingIsBounded) {
  struct Case {
    std::string_view open;
    char close;  // 0: nothing to close
  };
  for (const Case c : {Case{"&", 0}, Case{"Vec<", '>'}, Case{"(", ')'}, Case{"[", ']'}, Case{"*const ", 0}}) {
    std::string_view unit = c.open;
    std::string src;
    for (int i = 0; i < 2000; ++i) src += unit;
    src += "u8";
    // Closers match the openers one for one, as in `[[u8]]`, so depth is what the parser has to
    // object to; prefixes such as `&` need none.
    if (c.close) src += std::string(2000, c.close);
    Lexed lx = test::lex_ok(src);
    auto r = test::parse_all(lx.tokens, type);
    ASSERT_FALSE(r) << unit;
    EXPECT_EQ(r.error().message(), "nesting too deep") << unit;
  }
}

}  // namespace
}  // namespace kelvo::syntax
