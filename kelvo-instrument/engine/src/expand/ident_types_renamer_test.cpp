#include "src/expand/ident_types_renamer.hpp"

#include "platform/lex/token_test_support.hpp"
#include "src/expand/expand_test_support.hpp"

namespace kelvo {
namespace {

// The renamer of an inner function `fn inner(_self: &Foo, n: u8)` with the self type `Foo`.
IdentAndTypesRenamer inner_fn_renamer(SpanId self_span, SpanId n_span) {
  IdentAndTypesRenamer r;
  r.ident_renames.emplace_back(Token::ident("self", self_span), Token::ident("_self", self_span));
  r.ident_renames.emplace_back(Token::ident("n", n_span), Token::ident("n", n_span));
  r.type_renames.emplace_back("Self", test::type("Foo"));
  return r;
}

TEST(IdentAndTypesRenamer, SelfAndSelfTypeInFieldValues) {
  struct Case {
    const char* expr;
    const char* renamed;
  };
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
  for (const auto& c : cases) {
    syntax::Node e = test::expr(c.expr);
    inner_fn_renamer(500, 501).rename(e);
    EXPECT_EQ(render(e.tokens()), test::text(c.renamed)) << c.expr;
  }
}

TEST(IdentAndTypesRenamer, RenamedIdentifiersTakeTheParameterSpan) {
  syntax::Node e = test::expr("self.get(n) + m", 100);
  inner_fn_renamer(500, 501).rename(e);
  EXPECT_EQ(render_with_spans(e.tokens()), "_self@500 .@101 get@102 (@103 n@501 ) +@106 m@107");
}

TEST(IdentAndTypesRenamer, LaterPairsSeeEarlierReplacements) {
  IdentAndTypesRenamer r;
  r.ident_renames.emplace_back(Token::ident("a", 1), Token::ident("b", 2));
  r.ident_renames.emplace_back(Token::ident("b", 3), Token::ident("c", 4));
  syntax::Node e = test::expr("a + b", 100);
  r.rename(e);
  EXPECT_EQ(render_with_spans(e.tokens()), "c@4 +@101 c@4");
}

}  // namespace
}  // namespace kelvo
