/*
 * Lexes a field value expression, runs a renamer over it in place and compares the printed tokens.
 * Two tests share a renamer set up as for an inner function whose receiver is `_self`; the other
 * two build small renamers by hand to pin the order of pairs and the refusal of input that is not
 * one expression. Where spans matter, the source is numbered from 100 and the replacements carry
 * numbers outside that run, so the output shows where each token came from.
 */
#include "src/expand/ident_types_renamer.hpp"

#include "src/expand/expand_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

// The renamer of an inner function `fn inner(_self: &Foo, n: u8)` with the self type `Foo`.
IdentAndTypesRenamer inner_fn_renamer(const test::Parsed& foo, SpanId self_span, SpanId n_span) {
  IdentAndTypesRenamer r;
  r.ident_renames.emplace_back(Token::ident("self", self_span), Token::ident("_self", self_span));
  // Text stays `n`, but the span becomes that of the parameter. Such a match counts as a rename,
  // so `rename` returns true even though the printed text is unchanged.
  r.ident_renames.emplace_back(Token::ident("n", n_span), Token::ident("n", n_span));
  // Holds a view into `foo`, not a copy, so `foo` must outlive the returned renamer.
  r.type_renames.emplace_back("Self", foo.view());
  return r;
}

TEST(IdentAndTypesRenamer, SelfAndSelfTypeInFieldValues) {
  struct Case {
    const char* expr;
    const char* renamed;
  };
  // A type is compared whole: in `x as Vec<Self>` the type reached is `Vec<Self>`, which is not
  // `Self`, and the walk stops there. In `Vec::<Self>::new()` the path belongs to an expression,
  // so `Self` is itself the first type reached and is replaced.
  const Case cases[] = {
      {"self.0", "_self.0"},
      {"self.len()", "_self.len()"},
      {"std::any::type_name::<Self>()", "std::any::type_name::<Foo>()"},
      {"n as Self", "n as Foo"},
      {"Vec::<Self>::new()", "Vec::<Foo>::new()"},
      {"<Self as Trait>::f()", "<Foo as Trait>::f()"},
      {"|s: Self| -> Self { s }", "|s: Foo| -> Foo { s }"},
      {"{ let v: Self = self.get(); v }", "{ let v: Foo = _self.get(); v }"},
      // Types are not entered, macro bodies are not walked, and `Self` as an expression path stays.
      {"x as Vec<Self>", "x as Vec<Self>"},
      {"Self::NAME", "Self::NAME"},
      {"Self { a: 1 }", "Self { a: 1 }"},
      {"format!(\"{}\", self.0)", "format!(\"{}\", self.0)"},
      {"other + 1", "other + 1"},
  };
  const test::Parsed foo = test::type("Foo");
  for (const auto& c : cases) {
    TokenStream e = test::lex(c.expr);
    const bool renamed = inner_fn_renamer(foo, 500, 501).rename(e);
    EXPECT_EQ(render(e), test::text(c.renamed)) << c.expr;
    // The flag can be checked against the text only because each row that uses `n` also changes
    // `Self`; a row with `n` alone would return true with equal text.
    EXPECT_EQ(renamed, std::string_view(c.expr) != c.renamed) << c.expr;
  }
}

TEST(IdentAndTypesRenamer, RenamedIdentifiersTakeTheParameterSpan) {
  const test::Parsed foo = test::type("Foo");
  // Numbering starts at 100, so `n` is 104 and `)` is 105 before the rename. Only `self` and `n`
  // change span; `get` and `m` match no pair and keep theirs.
  TokenStream e = test::lex("self.get(n) + m", 100);
  inner_fn_renamer(foo, 500, 501).rename(e);
  EXPECT_EQ(render_with_spans(e), "_self@500 .@101 get@102 (@103 n@501 ) +@106 m@107");
}

// `a` becomes `b` by the first pair, and that `b` then matches the second pair and becomes `c`,
// since matching ignores spans. The written `b` matches only the second pair, so both end as `c`
// with span 4.
TEST(IdentAndTypesRenamer, LaterPairsSeeEarlierReplacements) {
  IdentAndTypesRenamer r;
  r.ident_renames.emplace_back(Token::ident("a", 1), Token::ident("b", 2));
  r.ident_renames.emplace_back(Token::ident("b", 3), Token::ident("c", 4));
  TokenStream e = test::lex("a + b", 100);
  r.rename(e);
  EXPECT_EQ(render_with_spans(e), "c@4 +@101 c@4");
}

// The first `a` parses as an expression, but a token is left over, so `rename` gives up before
// making any edit.
TEST(IdentAndTypesRenamer, TokensThatAreNotOneExpressionStay) {
  IdentAndTypesRenamer r;
  r.ident_renames.emplace_back(Token::ident("a", 1), Token::ident("b", 2));
  TokenStream e = test::lex("a a", 100);
  r.rename(e);
  EXPECT_EQ(render_with_spans(e), "a@100 a@101");
}

}  // namespace
}  // namespace kelvo
