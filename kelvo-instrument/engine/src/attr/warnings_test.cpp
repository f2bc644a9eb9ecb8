/*
 * Checks the tokens that `InstrumentArgs::warnings` makes from unrecognized arguments: their text,
 * their spans and the order of the blocks.
 */
#include <gtest/gtest.h>

#include "platform/lex/render.hpp"
#include "src/attr/args_testing.hpp"
#include "src/attr/instrument_args.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

using testing::toks;

// A gtest `ASSERT_` cannot be used in a function that returns a value, so a failed parse is
// recorded and an empty stream returned.
TokenStream warnings_of(const TokenStream& args) {
  Result<InstrumentArgs> r = InstrumentArgs::parse_stream(args);
  EXPECT_TRUE(r.ok());
  return r ? r->warnings() : TokenStream();
}

TEST(Warnings, NoneGiveAnEmptyBlock) { EXPECT_EQ(render_with_spans(warnings_of(toks("skip_all"))), "{@cs }"); }

TEST(Warnings, OneBlockTokenByTokenAtTheUnrecognizedToken) {
  TokenStream ts = toks("skip_all, foo");  // `foo` is span 3
  TokenStream w = warnings_of(ts);
  EXPECT_EQ(render(w),
            "{ # [ warn ( deprecated ) ] { # [ deprecated ( since = \"not actually deprecated\" , note = "
            "\"found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, "
            "`follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`\" ) ] "
            "const KELVO_INSTRUMENT_WARNING : ( ) = ( ) ; let _ = KELVO_INSTRUMENT_WARNING ; } }");
  // Every token inside the outer braces, closing delimiters included, carries the span of `foo`.
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[0].span, kCallSite);
  EXPECT_EQ(w[w.size() - 1].span, kCallSite);
  // The loop leaves out the first and last token, the outer braces, which stay at the call site.
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    EXPECT_EQ(w[i].span, 3u) << i << ": " << render_token(w[i]);
    if (w[i].is_punct()) {
      EXPECT_EQ(w[i].spacing(), Spacing::Alone) << i;
    }
  }
  // The fixed count keeps the indexes below meaningful. Token 15 has 23 characters and two quotes,
  // 25 in all.
  ASSERT_EQ(w.size(), 38u);
  EXPECT_EQ(w[15].text().size(), 25u);  // the `since` literal, quotes included
  EXPECT_TRUE(w[32].is_ident() && w[32].text() == "_");
}

TEST(Warnings, OneBlockPerTokenTreeInOrder) {
  TokenStream ts = toks("foo = 1, bar(x, y)");
  TokenStream w = warnings_of(ts);
  // Blocks are the top-level brace groups inside the outer one; each starts `# [warn(deprecated)]`.
  std::vector<SpanId> spans;
  // `tree_end` steps over a whole group, so the `#` inside each block's braces is not counted.
  for (std::size_t i = 1; i + 1 < w.size(); i = w.tree_end(i)) {
    if (w[i].is_punct('#')) spans.push_back(w[i].span);
  }
  // The comma, span 4, is an argument and gives no block; `(x, y)` gives one, at its opening
  // parenthesis, span 6.
  EXPECT_EQ(spans, (std::vector<SpanId>{1, 2, 3, 5, 6}));
}

}  // namespace
}  // namespace kelvo
