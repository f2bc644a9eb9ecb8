/*
 * Checks the keyword lookup and the punctuation set from both sides: directly through keyword_of
 * and the vocabulary tables, and through the tokens that the lexer and TokenStream make. The loops
 * over the tables take in a new entry without a change here.
 */
#include "platform/lex/token_kind.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/lex/lexer.hpp"

namespace kelvo {
namespace {

TEST(Keyword, StrictAndReservedButNotWeak) {
  for (std::string_view k : {"fn", "match", "self", "Self", "async", "await", "dyn", "try", "yield", "abstract",
                             "become", "box", "do", "final", "macro", "override", "priv", "typeof", "unsized",
                             "virtual", "crate", "super", "true", "false"})
    EXPECT_TRUE(is_keyword(keyword_of(k))) << k;
  // Holds both weak keywords, such as `union`, which has a code of its own, and words such as `x`
  // that have none: is_keyword refuses both.
  for (std::string_view w : {"union", "auto", "default", "macro_rules", "safe", "raw", "x", "_", "Fn", "gen"})
    EXPECT_FALSE(is_keyword(keyword_of(w))) << w;
}

TEST(Keyword, EverySpellingAndNothingNearIt) {
  // Entry 0 is the empty spelling that stands for Kw::None, so the keywords start at 1.
  for (std::size_t i = 1; i < std::size(vocab::kKeywords); ++i) {
    const Kw k = static_cast<Kw>(i);
    const std::string text(spelling(k));
    EXPECT_EQ(keyword_of(text), k) << text;
    // For `fn` these are `f`, `fns`, `_fn` and `fn_`. A keyword that is a near miss of another
    // would fail here.
    for (const std::string& near : {text.substr(0, text.size() - 1), text + "s", "_" + text, text + "_"})
      EXPECT_EQ(keyword_of(near), Kw::None) << near;
  }
  EXPECT_EQ(keyword_of(""), Kw::None);
  EXPECT_EQ(keyword_of("MATCH"), Kw::None);
  EXPECT_EQ(keyword_of("macro_rules_and_more"), Kw::None);
}

// Every maker of identifiers gives them their code: the lexer and the streams (the templates' test is theirs).
TEST(Keyword, IdentifiersAreClassifiedWhereTheyAreMade) {
  Result<TokenStream> lexed = lex_tokens("fn r#fn union self_ x");
  ASSERT_TRUE(lexed.ok());
  const Kw expected[] = {Kw::Fn, Kw::None, Kw::Union, Kw::None, Kw::None};
  ASSERT_EQ(lexed->size(), std::size(expected));
  for (std::size_t i = 0; i < lexed->size(); ++i) EXPECT_EQ((*lexed)[i].kw, expected[i]) << (*lexed)[i].text();
  EXPECT_TRUE((*lexed)[0].is(Kw::Fn));
  EXPECT_FALSE((*lexed)[1].is(Kw::Fn));

  TokenStream made;
  made.ident("async", 1);
  made.ident("async", 1, true);
  made.punct('!', Spacing::Alone, 1);
  EXPECT_EQ(made[0].kw, Kw::Async);
  EXPECT_EQ(made[1].kw, Kw::None);
  EXPECT_EQ(made[2].kw, Kw::None);
}

// The table's characters are what the lexer makes punctuation of, one token each.
TEST(Punctuation, TheTableIsTheLexersSet) {
  std::string all;
  // In Rust a quote begins a lifetime or a character literal, so it is left out of the lexed text
  // and checked alone at the end.
  for (char c : vocab::kPunctChars)
    if (c != '\'') all += c;
  Result<TokenStream> lexed = lex_tokens(all);
  ASSERT_TRUE(lexed.ok());
  ASSERT_EQ(lexed->size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE((*lexed)[i].is_punct(all[i])) << all[i];
  // The explicit length 14 keeps the final NUL in the view: the terminator of kPunctList must not
  // count as punctuation.
  for (char c : std::string_view("()[]{}\"_a0 \\`\0", 14)) EXPECT_FALSE(is_punct_char(c)) << c;
  EXPECT_TRUE(is_punct_char('\''));
}

}  // namespace
}  // namespace kelvo
