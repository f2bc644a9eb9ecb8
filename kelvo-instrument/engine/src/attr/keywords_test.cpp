/*
 * Checks for every row of `keywords.def` that `peek` and `parse` accept the exact spelling and
 * refuse near misses.
 */
#include "src/attr/keywords.hpp"

#include <gtest/gtest.h>

#include <string>

#include "src/attr/args_testing.hpp"

namespace kelvo {
namespace {

using testing::toks;

TEST(Keywords, MatchExactlyTheirTextAndNothingElse) {
  const struct {
    ArgKeyword k;
    const char* text;
  } table[] = {
#define KELVO_ARG_KEYWORD(id, text) {ArgKeyword::id, text},
#define KELVO_MODE_KEYWORD KELVO_ARG_KEYWORD
#include "src/attr/keywords.def"
#undef KELVO_MODE_KEYWORD
#undef KELVO_ARG_KEYWORD
  };
  for (const auto& e : table) {
    const std::string text = e.text;
    EXPECT_EQ(arg_keyword::display(e.k), "`" + text + "`");
    // Written exactly: matched and consumed.
    TokenStream exact = toks(text);
    syntax::ParseState state;
    syntax::Cursor cur(exact, state);
    EXPECT_TRUE(arg_keyword::peek(cur, e.k)) << text;
    Result<Token> t = arg_keyword::parse(cur, e.k);
    ASSERT_TRUE(t.ok()) << text;
    // The keyword is the sole token, and `toks` numbers tokens from 1.
    EXPECT_EQ(t->span, 1u);
    EXPECT_TRUE(cur.eof());
    // Another case, a raw identifier or a different token: not this keyword.
    std::string other_case = text;
    // The flip works both ways: `level` is tried as `Level`, and `Debug` as `debug`.
    other_case[0] = static_cast<char>(other_case[0] ^ 0x20);  // the other case of an ASCII letter
    // The raw form has the right letters after `r#`, but `of` turns raw identifiers away before it
    // compares any text.
    for (const std::string& other : {other_case, "r#" + text, std::string("=")}) {
      TokenStream ts = toks(other);
      syntax::Cursor c(ts, state);
      EXPECT_FALSE(arg_keyword::peek(c, e.k)) << other;
      Result<Token> r = arg_keyword::parse(c, e.k);
      ASSERT_FALSE(r.ok()) << other;
      EXPECT_EQ(r.error().message(), "expected `" + text + "`");
      // A refused token stays under the cursor, so the error carries its span.
      EXPECT_EQ(r.error().span(), 1u);
    }
  }
}

}  // namespace
}  // namespace kelvo
