#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/lex/compile_error.hpp"
#include "platform/lex/render.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

TEST(TokenStream, GroupsKnowTheirPartners) {
  TokenStream ts;
  ts.ident("a", 1);
  ts.open(Delim::Paren, 2);
  ts.ident("b", 3);
  ts.close(4);
  ts.punct('!', Spacing::Alone, 5);
  EXPECT_EQ(tree_count(ts), 3u);
  EXPECT_EQ(ts.tree_end(1), 4u);
  EXPECT_TRUE(ts.balanced());
  TokenStream copy;
  copy.open(Delim::Brace, 9);
  copy.append(ts);
  copy.close(10);
  EXPECT_EQ(render(copy), "{ a ( b ) ! }");
  EXPECT_EQ(copy.tree_end(2), 5u);
}

// The groups still open go with a copy, and with a move (leaving none open behind): each closes
// them on its own, with the right partners.
TEST(TokenStream, OpenGroupsFollowCopiesAndMoves) {
  TokenStream a;
  a.open(Delim::Brace, 1);
  a.open(Delim::Paren, 2);
  a.ident("x", 3);
  TokenStream copy = a;
  copy.close(4);
  copy.ident("y", 5);
  copy.close(6);
  EXPECT_TRUE(copy.balanced());
  EXPECT_EQ(render(copy), "{ ( x ) y }");
  EXPECT_EQ(copy[0].partner(), 5u);
  EXPECT_EQ(copy[1].partner(), 2u);
  TokenStream moved = std::move(a);
  EXPECT_TRUE(a.balanced());  // NOLINT(bugprone-use-after-move): what a move leaves
  moved.close(7);
  moved.close(8);
  EXPECT_EQ(render(moved), "{ ( x ) }");
  EXPECT_EQ(moved[0].partner(), 4u);
}

// Texts in the token (up to 8 bytes), from the vocabulary (a long keyword) and
// in the arena: each reads back, and a stream that takes tokens from another
// (push, append, a copy, a move) keeps them readable once the other is gone;
// the ASan build is what sees a text read from a dead arena.
TEST(TokenStream, TextsOutliveTheStreamTheyCameFrom) {
  const std::string long_literal = "\"" + std::string(600, 'x') + "\"";  // past the first arena chunk
  struct Case {
    std::string text;
    bool literal;
    bool self_contained;
  };
  const Case cases[] = {
      {"a", false, true},           {"ab", false, true},         {"xyz", false, true},
      {"seven_7", false, true},     {"exactly8", false, true},   {"macro_rules", false, true},
      {"ninechars", false, false},  {"\"hi\"", true, true},      {long_literal, true, false},
  };
  TokenStream pushed, appended, copied, moved_to;
  {
    TokenStream source;
    for (const Case& c : cases) {
      if (c.literal) source.literal(c.text, 1);
      else source.ident(c.text, 1);
      EXPECT_EQ(source[source.size() - 1].self_contained(), c.self_contained) << c.text;
    }
    for (const Token& t : source.tokens()) pushed.push(t);
    appended.append(source);
    appended.append_range(appended, 0, appended.size());  // from itself: the texts stay where they are
    copied = source;
    TokenStream moved = source;
    moved_to = std::move(moved);
  }
  for (const TokenStream* ts : {&pushed, &copied, &moved_to}) {
    ASSERT_EQ(ts->size(), std::size(cases));
    for (std::size_t i = 0; i < ts->size(); ++i) EXPECT_EQ((*ts)[i].text(), cases[i].text);
  }
  ASSERT_EQ(appended.size(), 2 * std::size(cases));
  for (std::size_t i = 0; i < appended.size(); ++i) EXPECT_EQ(appended[i].text(), cases[i % std::size(cases)].text);
  EXPECT_TRUE(moved_to[5].is(Kw::MacroRules));
  EXPECT_TRUE(Token::ident("r", 1, true).raw());
}

// Only plain ASCII words are told plain, and being told does not make a word differ from the same
// word untold.
TEST(TokenStream, TellsPlainWords) {
  struct Case {
    const char* text;
    bool raw;
    bool plain;
  };
  const Case cases[] = {
      {"kelvo", false, true},  {"__kelvo_attr_span", false, true}, {"_9", false, true},
      {"été", false, false},   {"r", true, false},                 {"match", false, false},  // a keyword is known already
  };
  TokenStream told, untold;
  for (const Case& c : cases) {
    told.ident(c.text, kCallSite, c.raw);
    untold.ident(c.text, kCallSite, c.raw);
  }
  told.tell_plain_words();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(told[i].known_plain_word(), cases[i].plain) << cases[i].text;
    EXPECT_FALSE(untold[i].known_plain_word()) << cases[i].text;
    EXPECT_TRUE(told[i].same_but_span(untold[i])) << cases[i].text;
  }
}

TEST(CompileError, TheCallHasTheStartSpanAndItsTextTheEndSpan) {
  EXPECT_EQ(render_with_spans(to_compile_error(Error("first", 3, 4))),
            ":@3:@3 core@3 :@3:@3 compile_error@3 !@3 {@4 \"first\"@4 }");
  EXPECT_EQ(render_with_spans(to_compile_error(Error("say \"hi\"", 7))),
            ":@7:@7 core@7 :@7:@7 compile_error@7 !@7 {@7 \"say \\\"hi\\\"\"@7 }");
  // The first `:` of each pair is joint, the second alone; `!` is alone.
  TokenStream ts = to_compile_error(Error("m", 1));
  EXPECT_EQ(ts[0].spacing(), Spacing::Joint);
  EXPECT_EQ(ts[1].spacing(), Spacing::Alone);
  EXPECT_EQ(ts[6].spacing(), Spacing::Alone);
}

TEST(StringLiteral, EscapesQuotesBackslashesAndControls) {
  // Bytes above ASCII pass through unchanged, while the control byte becomes `\x01`.
  EXPECT_EQ(escape_string_contents("a\"b\\c\nd\x01\xc3\xa9"), "a\\\"b\\\\c\\nd\\x01\xc3\xa9");
}

}  // namespace
}  // namespace kelvo
