#include "platform/lex/token_kind.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lex/lexer.hpp"

namespace kelvo {
namespace {

TEST(Keyword, StrictAndReservedButNotWeak) {
  for (std::string_view k : {"fn", "match", "self", "Self", "async", "await", "dyn", "try", "yield", "abstract",
                             "become", "box", "do", "final", "macro", "override", "priv", "typeof", "unsized",
                             "virtual", "crate", "super", "true", "false"})
    EXPECT_TRUE(is_keyword(keyword_of(k))) << k;
  for (std::string_view w : {"union", "auto", "default", "macro_rules", "safe", "raw", "x", "_", "Fn", "gen"})
    EXPECT_FALSE(is_keyword(keyword_of(w))) << w;
}

TEST(Keyword, EverySpellingAndNothingNearIt) {
  for (std::size_t i = 1; i < std::size(vocab::kKeywords); ++i) {
    const Kw k = static_cast<Kw>(i);
    const std::string text(spelling(k));
    EXPECT_EQ(keyword_of(text), k) << text;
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
  for (char c : vocab::kPunctChars)
    if (c != '\'') all += c;
  Result<TokenStream> lexed = lex_tokens(all);
  ASSERT_TRUE(lexed.ok());
  ASSERT_EQ(lexed->size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE((*lexed)[i].is_punct(all[i])) << all[i];
  for (char c : std::string_view("()[]{}\"_a0 \\`\0", 14)) EXPECT_FALSE(is_punct_char(c)) << c;
  EXPECT_TRUE(is_punct_char('\''));
}

// The shim's sources, as one text.
std::string shim_sources() {
  std::string all;
  const std::filesystem::path dir = std::filesystem::path(KELVO_SOURCE_DIR) / "kelvo-instrument/src";
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".rs") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  return all;
}

// The string literals of Rust source between `begin` and `end`, escapes resolved.
std::vector<std::string> string_literals(const std::string& src, std::size_t begin, std::size_t end) {
  std::vector<std::string> out;
  for (std::size_t i = src.find('"', begin); i < end; i = src.find('"', i + 1)) {
    std::string lit;
    std::size_t j = i + 1;
    for (; j < src.size() && src[j] != '"'; ++j) lit += src[j] == '\\' && j + 1 < src.size() ? src[++j] : src[j];
    out.push_back(lit);
    i = j;
  }
  return out;
}

std::string sorted(std::string s) {
  std::sort(s.begin(), s.end());
  return s;
}

// The shim's codec writes the vocabulary's constants as literals of its own; they must be the table's.
// Its punctuation set is any literal made of punctuation alone (8 or more); its keywords without a
// raw form, the `matches!` of string literals that has `self`.
TEST(Vocabulary, TheShimsConstantsAreTheTables) {
  const std::string src = shim_sources();
  std::size_t sets = 0;
  for (const std::string& lit : string_literals(src, 0, src.size()))
    if (lit.size() >= 8 && std::all_of(lit.begin(), lit.end(), is_punct_char)) {
      ++sets;
      EXPECT_EQ(sorted(lit), sorted(std::string(vocab::kPunctChars))) << lit;
    }
  EXPECT_GT(sets, 0u) << "no punctuation set in kelvo-instrument/src";

  std::vector<std::string> no_raw;
  for (std::size_t i = 1; i < std::size(vocab::kKeywords); ++i)
    if (!has_raw_form(static_cast<Kw>(i))) no_raw.emplace_back(vocab::kKeywords[i].text);
  std::sort(no_raw.begin(), no_raw.end());
  std::size_t lists = 0;
  for (std::size_t i = src.find("matches!("); i != std::string::npos; i = src.find("matches!(", i + 1)) {
    std::vector<std::string> words = string_literals(src, i, src.find(')', i));
    if (std::find(words.begin(), words.end(), "self") == words.end()) continue;
    ++lists;
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, no_raw);
  }
  EXPECT_GT(lists, 0u) << "no list of keywords without a raw form in kelvo-instrument/src";
}

}  // namespace
}  // namespace kelvo
