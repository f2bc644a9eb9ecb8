#include "platform/lex/lexer.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/lex/render.hpp"

namespace kelvo {
namespace {

// Every flat token as `render` prints it, followed by `@LINE:COL` of its span.
std::string dump(std::string_view src) {
  LexResult r = lex(src);
  if (auto* e = std::get_if<LexError>(&r))
    return "error " + std::to_string(e->at.line) + ":" + std::to_string(e->at.col) + " " + e->message;
  const Lexed& l = std::get<Lexed>(r);
  std::string out;
  for (std::size_t i = 0; i < l.tokens.size(); ++i) {
    const Token& t = l.tokens[i];
    // Span ids are the flat index plus one, and the table covers every one of them.
    EXPECT_EQ(t.span, i + 1) << src;
    const Position& p = l.positions.at(t.span);
    if (i > 0) out += ' ';
    out += render_token(t);
    if (t.is_punct() && t.spacing() == Spacing::Joint) out += '~';
    out += '@';
    out += std::to_string(p.line);
    out += ':';
    out += std::to_string(p.col);
  }
  EXPECT_EQ(l.positions.size(), l.tokens.size() + 1) << src;
  return out;
}

struct Case {
  const char* src;
  const char* want;  // `~` marks a joint punctuation character
};

TEST(Lexer, TokensSpacingAndPositions) {
  const Case cases[] = {
      // Punctuation is joint exactly when punctuation follows at once; delimiters, literals,
      // lifetimes and comments in between leave it alone.
      {"a::b += >>=", "a@1:1 :~@1:2 :@1:3 b@1:4 +~@1:6 =@1:7 >~@1:9 >~@1:10 =@1:11"},
      {"&&x &'a -1 #!# !()", "&~@1:1 &@1:2 x@1:3 &@1:5 '~@1:6 a@1:6 -@1:9 1@1:10 #~@1:12 !~@1:13 #@1:14 !@1:16 (@1:17 )@1:18"},
      {"+/**/+ +//c\n+", "+@1:1 +@1:6 +@1:8 +@2:1"},
      {"$x a.0.1 'a: '_ 'static", "$@1:1 x@1:2 a@1:4 .@1:5 0.1@1:6 '~@1:10 a@1:10 :@1:12 '~@1:14 _@1:14 '~@1:17 static@1:17"},
      // Groups: open and close each carry their own delimiter's position.
      {"f(x, [1]) {\n}", "f@1:1 (@1:2 x@1:3 ,@1:4 [@1:6 1@1:7 ]@1:8 )@1:9 {@1:11 }@2:1"},
      // Identifiers: raw, Unicode (columns count characters), keywords are identifiers.
      {"r#match r#a1 é_ü x·y fn _", "r#match@1:1 r#a1@1:9 é_ü@1:14 x·y@1:18 fn@1:22 _@1:25"},
      {"'r#a 'r#static", "'~@1:1 r#a@1:1 '~@1:6 r#static@1:6"},
      // Identifiers and lifetimes are kept in Normalization Form C: e + U+0301 is é, Hangul
      // jamo compose, combining marks are put in canonical order first.
      {"e\xCC\x81 'e\xCC\x81 r#e\xCC\x81 \xE1\x84\x80\xE1\x85\xA1 a\xCC\x87\xCC\xA3",
       "\xC3\xA9@1:1 '~@1:4 \xC3\xA9@1:4 r#\xC3\xA9@1:8 \xEA\xB0\x80@1:13 \xE1\xBA\xA1\xCC\x87@1:16"},
      // `r#r#x` is a raw identifier, then punctuation and an identifier.
      {"r#r#x", "r#r@1:1 #@1:4 x@1:5"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.src), c.want) << c.src;
}

TEST(Lexer, LiteralsKeepTheirSourceText) {
  const Case cases[] = {
      {"0 1_000 0x1F_u8 0o17 0b1_0 1u 1f32x 1__", "0@1:1 1_000@1:3 0x1F_u8@1:9 0o17@1:17 0b1_0@1:22 1u@1:28 1f32x@1:31 1__@1:37"},
      {"1. 1.5 1e5 1E+5f32 1_000.5e-3_f64 0E0 0_e1 1E_5", "1.@1:1 1.5@1:4 1e5@1:8 1E+5f32@1:12 1_000.5e-3_f64@1:20 0E0@1:35 0_e1@1:39 1E_5@1:44"},
      // A dot is part of a number only when a digit, or nothing number-like, follows.
      {"1..2 1.e3 1._x 1.0.0 0xab.cd 2.0.x", "1@1:1 .~@1:2 .@1:3 2@1:4 1@1:6 .@1:7 e3@1:8 1@1:11 .@1:12 _x@1:13 1.0@1:16 .@1:19 0@1:20 0xab@1:22 .@1:26 cd@1:27 2.0@1:30 .@1:33 x@1:34"},
      {R"('a' '\n' '\'' '\u{41}' '\x7f' 'é' 'a'x b'a' b'\xff' b'\'')",
       R"('a'@1:1 '\n'@1:5 '\''@1:10 '\u{41}'@1:15 '\x7f'@1:24 'é'@1:31 'a'x@1:35 b'a'@1:40 b'\xff'@1:45 b'\''@1:53)"},
      {R"("" "a\"b" "\\" "x"suf b"\xff" c"é\x01" "é" "x"_a)", R"(""@1:1 "a\"b"@1:4 "\\"@1:11 "x"suf@1:16 b"\xff"@1:23 c"é\x01"@1:31 "é"@1:40 "x"_a@1:44)"},
      {R"##(r"a" r#"q"x"# br"z" br##"x"#"##y cr#"c"#)##", R"##(r"a"@1:1 r#"q"x"#@1:6 br"z"@1:15 br##"x"#"##y@1:21 cr#"c"#@1:34)##"},
      // A line continuation and a literal line break stay in the text; the next line's columns restart.
      {"\"a\\\n   b\" x", "\"a\\\n   b\"@1:1 x@2:7"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.src), c.want) << c.src;
  // The NUL character is allowed inside plain string and character literals.
  EXPECT_EQ(dump(std::string_view("'\0' \"a\0\"", 8)), std::string("'\0'@1:1 \"a\0\"@1:5", 16));
}

TEST(Lexer, DocCommentsBecomeDocAttributes) {
  const Case cases[] = {
      {"/// a \"b\" 'c' \\", R"(#@1:1 [@1:1 doc@1:1 =@1:1 " a \"b\" \'c\' \\"@1:1 ]@1:1)"},
      {"x //! inner", R"(x@1:1 #@1:3 !@1:3 [@1:3 doc@1:3 =@1:3 " inner"@1:3 ]@1:3)"},
      {"  /** one\n two */", R"(#@1:3 [@1:3 doc@1:3 =@1:3 " one\n two "@1:3 ]@1:3)"},
      {"/*! in */", R"(#@1:1 !@1:1 [@1:1 doc@1:1 =@1:1 " in "@1:1 ]@1:1)"},
      // Tabs, controls and combining marks are escaped the way the compiler escapes them.
      {"///\tx\x01y e\xCC\x81", R"(#@1:1 [@1:1 doc@1:1 =@1:1 "\tx\u{1}y e\u{301}"@1:1 ]@1:1)"},
      {"///", R"(#@1:1 [@1:1 doc@1:1 =@1:1 ""@1:1 ]@1:1)"},
      // Not doc comments: four slashes, `/***`, `/**/`; nested block comments.
      {"//// a\n/*** b */ /**/ /* a /* b */ c */ x", "x@2:34"},
      {"/* /*! */ */ y", "y@1:14"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.src), c.want) << c.src;
}

TEST(Lexer, FileStartAndLineEnds) {
  const Case cases[] = {
      {"#!/usr/bin/env run\nfn", "fn@2:1"},
      {"#!x", ""},
      // `#![` (even with whitespace or comments before the bracket) is an inner attribute.
      {"#![a]", "#~@1:1 !@1:2 [@1:3 a@1:4 ]@1:5"},
      {"#! /* c */ [a]", "#~@1:1 !@1:2 [@1:12 a@1:13 ]@1:14"},
      // A shebang only at the very start; a doc comment after `#!` does not make it an attribute.
      {"x #!y", "x@1:1 #~@1:3 !@1:4 y@1:5"},
      {"#! /// d\nz", "z@2:1"},
      {"\xEF\xBB\xBF" "a", "a@1:1"},
      // CRLF counts as LF, also inside literals; a bare CR is whitespace between tokens.
      {"a\r\nb \"x\r\ny\" c\rd", "a@1:1 b@2:1 \"x\ny\"@2:3 c@3:4 d@3:6"},
      {"a\xC2\x85" "b\xE2\x80\x8E" "c", "a@1:1 b@1:3 c@1:5"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump(c.src), c.want) << c.src;
}

struct BadCase {
  std::string_view src;
  const char* where;    // LINE:COL
  const char* message;  // a part of the message
};

TEST(Lexer, BadInputIsAnErrorWithItsPosition) {
  using namespace std::string_view_literals;
  const BadCase cases[] = {
      // Unterminated literals and comments point at their start.
      {"x \"abc", "1:3", "unterminated double quote string"},
      {"b\"a", "1:1", "unterminated double quote byte string"},
      {"c\"a", "1:1", "unterminated C string"},
      {"\n  r##\"x\"#", "2:3", "unterminated raw string"},
      {"' ", "1:1", "unterminated character literal"},
      {"'\\n", "1:1", "unterminated character literal"},
      {"b'a", "1:1", "unterminated byte constant"},
      {"a /* /* */", "1:3", "unterminated block comment"},
      // Delimiters.
      // A mismatch points at the delimiter left open, as rustc does; the end of the file at all
      // that are.
      {"fn f() {\n    h(\n}", "2:6",
       "mismatched closing delimiter: `}`; the `(` at 2:6 is unclosed, and the `}` at 3:1 does not match it"},
      {"(]", "1:1", "mismatched closing delimiter: `]`; the `(` at 1:1 is unclosed, and the `]` at 1:2"},
      {"a }", "1:3", "unexpected closing delimiter: `}`"},
      {"f(\n{ [ ]", "2:6", "this file contains an unclosed delimiter: the `{` at 2:1 and the `(` at 1:2 are unclosed"},
      {"x{", "1:3", "this file contains an unclosed delimiter: the `{` at 1:2 is unclosed"},
      {"((((\n", "2:1", "the `(` at 1:4, the `(` at 1:3, the `(` at 1:2 and 1 more are unclosed"},
      // Stray characters.
      {"a \\", "1:3", "unknown start of token: \\\\"},
      {"`", "1:1", "unknown start of token: `"},
      {"x\n €", "2:2", "unknown start of token: €"},
      {"a\0b"sv, "1:2", "unknown start of token: \\0"},
      {"x \xEF\xBB\xBF", "1:3", "unknown start of token: \\u{feff}"},
      {"🦀", "1:1", "emoji"},
      {"a🦀", "1:1", "identifiers cannot contain emoji: `a🦀`"},
      // Invalid UTF-8: a stray continuation byte, a truncated sequence, an overlong form, a surrogate.
      {"ab\n c\x80", "2:3", "invalid UTF-8"},
      {"é\xE2\x82", "1:2", "invalid UTF-8"},
      {"\xC0\xAF", "1:1", "invalid UTF-8"},
      {"\xED\xA0\x80", "1:1", "invalid UTF-8"},
      // Character literals.
      {"''", "1:2", "empty character literal"},
      {"'ab'", "1:1", "may only contain one codepoint"},
      {"'r#a'", "1:1", "may only contain one codepoint"},
      {"b'ab'", "1:1", "may only contain one codepoint"},
      {"'''", "1:2", "character constant must be escaped: `\\'`"},
      {"'\t'", "1:2", "character constant must be escaped: `\\t`"},
      {"b'é'", "1:3", "non-ASCII character in byte literal"},
      {"'\\x80'", "1:2", "out of range hex escape"},
      {"'\\u{D800}'", "1:2", "invalid unicode character escape"},
      // String escapes.
      {"\"\\q\"", "1:2", "unknown character escape: `q`"},
      {"\"\\x8\"", "1:2", "invalid `\\x` escape"},
      {"\"\\x80\"", "1:2", "out of range hex escape"},
      {"\"\\u{}\"", "1:2", "empty unicode escape"},
      {"\"\\u{_1}\"", "1:5", "invalid start of unicode escape"},
      {"\"\\u{1234567}\"", "1:2", "overlong unicode escape"},
      {"\"\\u{110000}\"", "1:2", "invalid unicode character escape"},
      {"\"\\u41\"", "1:2", "incorrect unicode escape sequence"},
      {"\"\\u{4g}\"", "1:6", "invalid character in unicode escape: `g`"},
      {"\"\\u{41\"", "1:2", "unterminated unicode escape"},
      {"b\"\\u{41}\"", "1:3", "unicode escape in a byte literal"},
      {"b\"é\"", "1:3", "non-ASCII character in byte string literal"},
      {"br\"é\"", "1:4", "non-ASCII character in raw byte string literal"},
      {"c\"\\0\"", "1:3", "null characters in C string literals are not supported"},
      {"c\"\\u{0}\"", "1:3", "null characters"},
      {"c\"\\x00\"", "1:3", "null characters"},
      {"\"a\rb\"", "1:3", "bare CR not allowed in string"},
      {"r\"a\rb\"", "1:4", "bare CR not allowed in raw string"},
      {"/// a\rb", "1:6", "bare CR not allowed in doc-comment"},
      {"/** a\rb */", "1:6", "bare CR not allowed in block doc-comment"},
      // Raw strings and identifiers.
      {"r#1", "1:1", "only `#` is allowed in raw string delimitation: 1"},
      {"br#", "1:1", "only `#` is allowed in raw string delimitation: end of input"},
      {"r#crate", "1:1", "`crate` cannot be a raw identifier"},
      {"r#_", "1:1", "`_` cannot be a raw identifier"},
      {"'r#self", "1:1", "`self` cannot be a raw lifetime"},
      {"'1a", "1:1", "lifetimes cannot start with a number"},
      // Prefixes reserved since edition 2021.
      {"foo#", "1:1", "prefix `foo` is unknown"},
      {"rb\"x\"", "1:1", "prefix `rb` is unknown"},
      {"x'a", "1:1", "prefix `x` is unknown"},
      {"'a#", "1:1", "prefix `'a` is unknown"},
      // A suffix of `_` alone (`_x` is a suffix; in numbers `_` is a separator).
      {"\"x\"_", "1:4", "underscore literal suffix is not allowed"},
      {"r#\"x\"#_", "1:7", "underscore literal suffix is not allowed"},
      {"'a'_", "1:4", "underscore literal suffix is not allowed"},
      // Numbers.
      {"0x", "1:1", "no valid digits found for number"},
      {"0b_u8", "1:1", "no valid digits found for number"},
      {"1e", "1:1", "expected at least one digit in exponent"},
      {"1.5e+x", "1:1", "expected at least one digit in exponent"},
      {"0b102", "1:5", "invalid digit for a base 2 literal"},
      {"0o8", "1:3", "invalid digit for a base 8 literal"},
      {"0b1.5", "1:1", "binary float literal is not supported"},
      {"0o1e3", "1:1", "octal float literal is not supported"},
      {"0x1.5", "1:1", "hexadecimal float literal is not supported"},
  };
  for (const auto& c : cases) {
    LexResult r = lex(c.src);
    const LexError* e = std::get_if<LexError>(&r);
    ASSERT_NE(e, nullptr) << c.src;
    EXPECT_EQ(std::to_string(e->at.line) + ":" + std::to_string(e->at.col), c.where) << c.src << ": " << e->message;
    EXPECT_NE(e->message.find(c.message), std::string::npos) << c.src << ": " << e->message;
  }
}

TEST(Lexer, EndIsJustPastTheLastCharacter) {
  for (auto [src, line, col] : {std::tuple{"", 1u, 1u}, {"ab", 1u, 3u}, {"a\n", 2u, 1u}, {"é\r\nxé", 2u, 3u}}) {
    LexResult r = lex(src);
    ASSERT_TRUE(std::holds_alternative<Lexed>(r)) << src;
    EXPECT_EQ(std::get<Lexed>(r).end, (Position{line, col})) << src;
  }
}

TEST(Lexer, TooManyRawStringHashes) {
  std::string src = "r" + std::string(256, '#') + "\"x\"" + std::string(256, '#');
  EXPECT_EQ(dump(src), "error 1:1 too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  src = "r" + std::string(255, '#') + "\"x\"" + std::string(255, '#');
  EXPECT_EQ(dump(src), src + "@1:1");
}

TEST(Lexer, DeepNestingNeedsNoRecursion) {
  std::string src(100000, '(');
  src += std::string(100000, ')');
  auto r = lex_tokens(src);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 200000u);
  EXPECT_EQ(r->tree_end(0), 200000u);
}

TEST(Lexer, LexTokensPrefixesThePosition) {
  auto r = lex_tokens("a\n  \"b");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "2:3: unterminated double quote string");
  EXPECT_EQ(r.error().span(), kCallSite);
}

}  // namespace
}  // namespace kelvo
