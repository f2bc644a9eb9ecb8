#include "src/expand/quote.hpp"

#include <gtest/gtest.h>

#include "platform/lex/render.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

TEST(Quote, TokenizesLikeTheCompilerLexer) {
  struct Case {
    const char* tmpl;
    const char* rendered;
  };
  const Case cases[] = {
      {"::kelvo::Level::INFO", ":: kelvo :: Level :: INFO"},
      {"a || b", "a || b"},
      {"Ok(x) => Ok(x),", "Ok ( x ) => Ok ( x ) ,"},
      {"#[allow(a, clippy::b)]", "# [ allow ( a , clippy :: b ) ]"},
      {"compile_error!(\"text here\")", "compile_error ! ( \"text here\" )"},
      {"let _ = &x;", "let _ = & x ;"},
      {"!a.is_disabled()", "! a . is_disabled ( )"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(quote(c.tmpl, kCallSite)), c.rendered) << c.tmpl;
}

TEST(Quote, AWordThatStartsWithADigitIsANumber) {
  TokenStream ts = quote("x.0 + 1u8", kCallSite);
  ASSERT_EQ(ts.size(), 5u);
  EXPECT_TRUE(ts[0].is_ident());
  EXPECT_TRUE(ts[2].is_literal());
  EXPECT_EQ(ts[2].text(), "0");
  EXPECT_TRUE(ts[4].is_literal());
  EXPECT_EQ(ts[4].text(), "1u8");
}

TEST(Quote, SpacingOfPunctuationRuns) {
  TokenStream ts = quote("::a =>b", 7);
  ASSERT_EQ(ts.size(), 6u);
  EXPECT_EQ(ts[0].spacing(), Spacing::Joint);
  EXPECT_EQ(ts[1].spacing(), Spacing::Alone);
  EXPECT_EQ(ts[3].spacing(), Spacing::Joint);
  EXPECT_EQ(ts[4].spacing(), Spacing::Alone);
  EXPECT_EQ(ts[5].kind, TokKind::Ident);
  // Its identifiers are classified as the lexer's are.
  EXPECT_EQ(ts[2].kw, Kw::None);
  EXPECT_EQ(quote("move || x", 1)[0].kw, Kw::Move);
  // A hole right after punctuation does not make it joint.
  TokenStream hole;
  hole.punct('*', Spacing::Alone, 3);
  EXPECT_EQ(quote("&$h", 1, {{"h", hole}})[0].spacing(), Spacing::Alone);
}

TEST(Quote, HolesKeepTheirSpansAndGroupsBalance) {
  TokenStream a;
  a.ident("x", 5);
  TokenStream b;
  b.open(Delim::Brace, 6);
  b.ident("y", 7);
  b.close(8);
  TokenStream ts = quote("f($a) { $b $a }", 2, {{"a", a}, {"b", b}});
  EXPECT_EQ(render_with_spans(ts), "f@2 (@2 x@5 ) {@2 {@6 y@7 } x@5 }");
  EXPECT_EQ(ts[1].partner(), 2u);
  EXPECT_EQ(ts[4].partner(), 5u);
}

// A template is lexed once and expanded many times: each expansion has its own
// span and holes, and a nested expansion keeps its span inside the outer one.
TEST(Template, ExpansionsAreIndependentAndNest) {
  static const Template kInner("g($x)");
  static const Template kOuter("{ $inner ; $x }");
  TokenStream x;
  x.ident("x", 9);
  TokenStream y;
  y.ident("y", 8);
  EXPECT_EQ(render_with_spans(kInner.expand(3, {{"x", x}})), "g@3 (@3 x@9 )");
  EXPECT_EQ(render_with_spans(kInner.expand(4, {{"x", y}})), "g@4 (@4 y@8 )");

  const Quoted inner{kInner, 5, {{"x", y}}};
  TokenStream ts;
  ts.ident("a", 1);
  kOuter.expand_into(ts, 2, {{"inner", inner}, {"x", x}});
  EXPECT_EQ(render_with_spans(ts), "a@1 {@2 g@5 (@5 y@8 ) ;@2 x@9 }");
  EXPECT_TRUE(ts.balanced());
  EXPECT_EQ(ts[1].partner(), 7u);
  EXPECT_EQ(ts[3].partner(), 2u);
}

// Groups without a hole are copied whole: their partner offsets must come out right
// beside groups that are rebuilt around holes, and long texts must be the output's own.
TEST(Template, HoleFreeGroupsInsideAndAroundHoledOnes) {
  TokenStream h;
  h.ident("h", 9);
  TokenStream ts;
  {
    const Template t("a(b) { c[d] $h (e_long_identifier) } [f]");
    ts = t.expand(4, {{"h", h}});
  }  // the template, and its texts, are gone
  EXPECT_EQ(render_with_spans(ts),
            "a@4 (@4 b@4 ) {@4 c@4 [@4 d@4 ] h@9 (@4 e_long_identifier@4 ) } [@4 f@4 ]");
  EXPECT_TRUE(ts.balanced());
  for (std::size_t i = 0; i < ts.size(); ++i)
    if (ts[i].is_open()) {
      EXPECT_TRUE(ts[i + ts[i].partner()].is_close()) << i;
      EXPECT_EQ(ts[i + ts[i].partner()].partner(), ts[i].partner()) << i;
    }
  EXPECT_EQ(ts[4].partner(), 9u);
}

}  // namespace
}  // namespace kelvo
