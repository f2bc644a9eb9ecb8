/*
 * Checks that each keyword matches its exact text and is consumed by parse, and that near misses
 * are refused with an error at the offending token. One table of keywords and texts drives both
 * halves.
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
    kw::Keyword k;
    const char* text;
  } table[] = {
      {kw::Keyword::Name, "name"},     {kw::Keyword::Target, "target"},
      {kw::Keyword::Parent, "parent"}, {kw::Keyword::FollowsFrom, "follows_from"},
      {kw::Keyword::Level, "level"},   {kw::Keyword::Skip, "skip"},
      {kw::Keyword::SkipAll, "skip_all"}, {kw::Keyword::Fields, "fields"},
      {kw::Keyword::Err, "err"},       {kw::Keyword::Ret, "ret"},
  };
  for (const auto& e : table) {
    const std::string text = e.text;
    EXPECT_EQ(kw::display(e.k), "`" + text + "`");
    // Written exactly: matched and consumed.
    TokenStream exact = toks(text);
    syntax::ParseState state;
    syntax::Cursor cur(exact, state);
    EXPECT_TRUE(kw::peek(cur, e.k)) << text;
    Result<Token> t = kw::parse(cur, e.k);
    ASSERT_TRUE(t.ok()) << text;
    EXPECT_EQ(t->span, 1u);
    // The keyword was the whole input, so reaching the end shows that exactly one token was
    // consumed.
    EXPECT_TRUE(cur.eof());
    // Another case, a raw identifier or a different token: not this keyword.
    std::string upper = text;
    // Shifts the first letter to upper case, `name` to `Name`. This works because each text in the
    // table starts with a lower-case ASCII letter.
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    for (const std::string& other : {upper, "r#" + text, std::string("=")}) {
      TokenStream ts = toks(other);
      // Each input gets a new cursor, so a refusal cannot affect the next one.
      syntax::Cursor c(ts, state);
      EXPECT_FALSE(kw::peek(c, e.k)) << other;
      Result<Token> r = kw::parse(c, e.k);
      ASSERT_FALSE(r.ok()) << other;
      EXPECT_EQ(r.error().message(), "expected `" + text + "`");
      EXPECT_EQ(r.error().span(), 1u);
    }
  }
}

}  // namespace
}  // namespace kelvo
