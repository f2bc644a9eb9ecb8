/*
 * Runs generic parameter lists, where clauses and paths through their parsers and checks child
 * kinds, consumed tokens and errors. Whole inputs go through the shared `round_trip` and
 * `expect_error` helpers. Where a parser must stop before the end, the test makes its own Cursor
 * with a fresh ParseState and renders only the tokens of the returned node.
 */
#include "platform/syntax/parse_test_support.hpp"

namespace kelvo::syntax {
namespace {

using test::BadCase;
using test::child_kinds;
using test::round_trip;

Result<NodeId> generics(Cursor& cur) { return parse_generic_params(cur); }
Result<NodeId> where_clause(Cursor& cur) { return parse_where_clause(cur); }

TEST(ParseGenerics, ParameterKinds) {
  // The trailing comma before `>` is part of the test, as is the attribute on `U`.
  auto list = round_trip(
      "<'a: 'b + 'c, 'd, T: ?Sized + Clone = u8, #[a] U:, V = Vec<u8>, const N: usize = 3, "
      "const M: u8 = { 1 + 2 }, const K: bool = true, const P: usize = N, const Q: i8 = -1,>",
      generics);
  ASSERT_TRUE(list);
  EXPECT_EQ(child_kinds(*list),
            "LifetimeParam LifetimeParam TypeParam TypeParam TypeParam ConstParam ConstParam ConstParam "
            "ConstParam ConstParam");
  // For `T: ?Sized + Clone = u8` the default type is a plain child after the bounds.
  EXPECT_EQ(child_kinds(list->children()[2]), "Name TypeBoundList PathType");
  EXPECT_EQ(child_kinds(list->children()[3]), "Attr Name");  // `U:` with no bounds
  // Index 6 is `const M: u8 = { 1 + 2 }`, whose block default becomes a ConstArg.
  EXPECT_EQ(child_kinds(list->children()[6]), "Name PathType ConstArg");
  EXPECT_TRUE(round_trip("<>", generics));
}

TEST(ParseGenerics, WhereClauses) {
  // Covers empty bounds with a trailing comma (`T:,`) and a bare `where` with no predicates.
  const std::string_view cases[] = {
      "where T: A + B, 'a: 'b + 'static, for<'x> F: Fn(&'x u8) -> &'x u8, Vec<T>: Clone, T:,",
      "where <T as Tr>::A: Copy",
      "where T: ~const Drop + ?Sized + (Send) + for<'a> Tr<'a>",
      "where",
  };
  for (std::string_view src : cases) round_trip(src, where_clause);
  // A where clause ends before a body, a `;` or a `=`.
  for (std::string_view src : {"where T: A {}", "where T: A;", "where T: A = u8;"}) {
    Lexed lx = test::lex_ok(src);
    ParseState st;
    Cursor cur(lx.tokens, st);
    auto w = parse_where_clause(cur);
    ASSERT_TRUE(w) << src;
    // The three inputs give the same text, which shows that the terminator was not taken into the
    // clause.
    EXPECT_EQ(render(cur.tree().tokens(*w)), "where T : A") << src;
  }
}

TEST(ParseGenerics, Errors) {
  // The numbers here are 1-based columns, not token counts: in `<const N>` the `>` is the ninth
  // character, hence 9. Input that runs out gives 0.
  const BadCase cases[] = {
      {"<T", "unexpected end of input, expected `,` or `>`", 0},
      {"<const N>", "expected `:`", 9},
      {"<const N: usize = >", "expected type", 19},
      {"<'a: T>", "expected `,` or `>`", 6},
      {"<fn>", "expected identifier, found keyword `fn`", 2},
      {"<T: 1>", "expected `,` or `>`", 5},
  };
  for (const BadCase& c : cases) test::expect_error(c, generics);
  test::expect_error({"where T", "unexpected end of input, expected `:`", 0}, where_clause);
}

TEST(ParsePath, Styles) {
  struct Case {
    std::string_view src;
    PathStyle style;
    std::string_view parsed;  // what the path takes; the rest is left to the caller
  };
  // The style decides what `<` means. In `a < b` an expression path stops at `a`, while a type
  // path takes `<T>` directly and also accepts `::<T>`. The Mod style takes no arguments and
  // leaves `::` alone before `{` or `*`. `<=` does not open arguments even in a type.
  const Case cases[] = {
      {"a::b::c", PathStyle::Expr, "a :: b :: c"},
      {"::a::<T>::b", PathStyle::Expr, ":: a ::< T >:: b"},
      {"a < b", PathStyle::Expr, "a"},
      {"a<T>::b", PathStyle::Type, "a < T >:: b"},
      {"a::<T>", PathStyle::Type, "a ::< T >"},
      {"Fn(u8, u16) -> u32", PathStyle::Type, "Fn ( u8 , u16 ) -> u32"},
      {"a::b<T>", PathStyle::Mod, "a :: b"},
      {"a::{b}", PathStyle::Mod, "a"},
      {"a::*", PathStyle::Mod, "a"},
      {"<Vec<u8>>::new", PathStyle::Expr, "< Vec < u8 >>:: new"},
      {"<T as a::Tr<U>>::f::<V>", PathStyle::Expr, "< T as a :: Tr < U >>:: f ::< V >"},
      {"self::super::crate::Self", PathStyle::Expr, "self :: super :: crate :: Self"},
      {"u8 <= 1", PathStyle::Type, "u8"},
  };
  for (const Case& c : cases) {
    Lexed lx = test::lex_ok(c.src);
    ParseState st;
    Cursor cur(lx.tokens, st);
    auto p = parse_path(cur, c.style);
    ASSERT_TRUE(p) << c.src << ": " << p.error().message();
    EXPECT_EQ(render(cur.tree().tokens(*p)), c.parsed) << c.src;
  }
  auto q = round_trip("<T as Tr>::x", [](Cursor& cur) { return parse_path(cur, PathStyle::Expr); });
  ASSERT_TRUE(q);
  EXPECT_EQ(child_kinds(*q), "QualifiedSelf PathSegment");
  // The qualified self holds two types, `T` and the trait `Tr`; `x` is the separate segment.
  EXPECT_EQ(child_kinds(*q->first_child()), "PathType PathType");
}

TEST(ParsePath, Errors) {
  auto expr_path = [](Cursor& cur) { return parse_path(cur, PathStyle::Expr); };
  // In `a::` the error sits on the separator at column 2, not at the end of input, since `::` is
  // taken only when a segment follows.
  const BadCase cases[] = {
      {"fn", "expected identifier, found keyword `fn`", 1},
      {"a::", "unexpected token", 2},
      {"<T as Tr>", "unexpected end of input, expected `::`", 0},
      {"a::<T", "unexpected end of input, expected `,` or `>`", 0},
      {"1", "expected identifier", 1},
  };
  for (const BadCase& c : cases) test::expect_error(c, expr_path);
}

}  // namespace
}  // namespace kelvo::syntax
