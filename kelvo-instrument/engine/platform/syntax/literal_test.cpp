/*
 * Runs tables of literal source texts through the readers and compares the value, or its absence,
 * with the expected one. Shape and value are checked separately, because a literal can be well
 * shaped and still have no value: a string through a bad escape, an integer through overflow. A
 * failing row prints its source text.
 */
#include <gtest/gtest.h>

#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {
namespace {

TEST(Literal, StringValues) {
  struct Case {
    std::string_view text;
    std::optional<std::string> value;
  };
  using namespace std::string_literals;
  // The raw strings hold the literal as it stands in source, quotes included. The row with `\0`
  // needs the `s` suffix on its expected value, since a plain C string would end at the embedded
  // zero byte.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("a\nb\r\t\\\0\'\"")", "a\nb\r\t\\\0'\""s},
      {R"("\x41\x7f")", "A\x7f"},
      {R"("\u{48}\u{e9}\u{1F600}\u{1_F600}")", "H\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"\"line \\\n    continued\"", "line continued"},
      {"\"crlf\r\nline\"", "crlf\nline"},
      {R"(r"raw \n")", R"(raw \n)"},
      {R"(r#"a "quoted" b"#)", R"(a "quoted" b)"},
      {R"(r##"x"#y"##)", R"(x"#y)"},
      {R"("suffixed"abc)", "suffixed"},
      // Not strings, or malformed ones.
      {R"(b"bytes")", std::nullopt},
      {R"(c"c")", std::nullopt},
      {R"('c')", std::nullopt},
      {"12", std::nullopt},
      {R"("\x80")", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"("\u{110000}")", std::nullopt},
      {R"("\u{D800}")", std::nullopt},
      {R"("\u{}")", std::nullopt},
      {R"("\u41")", std::nullopt},
      {R"("unterminated)", std::nullopt},
      {R"(r#"x")", std::nullopt},
      {R"("x"1)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string_literal_value(c.text), c.value) << c.text;
    // Reads the first character, so a row's text must not be empty.
    bool shaped = c.text.front() == '"' || c.text.front() == 'r';
    // A value implies the string shape, but not the reverse: `"\q"` has no value and is still
    // shaped like a string, so rows that start with a quote or `r` and expect nothing make no
    // claim about is_string_literal.
    if (c.value) {
      EXPECT_TRUE(is_string_literal(c.text)) << c.text;
    }
    if (!shaped) {
      EXPECT_FALSE(is_string_literal(c.text)) << c.text;
    }
  }
}

TEST(Literal, IntegerValues) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
    // Set apart from `value` because 18446744073709551616 is an integer whose value does not fit.
    bool integer;  // is_integer_literal
  };
  const Case cases[] = {
      {"0", 0, true},
      {"12", 12, true},
      {"1_000u8", 1000, true},
      {"0x1f", 31, true},
      {"0xFF_u8", 255, true},
      {"0o17", 15, true},
      {"0b1010", 10, true},
      {"0x_1", 1, true},
      {"3usize", 3, true},
      {"18446744073709551615", UINT64_MAX, true},
      {"18446744073709551616", std::nullopt, true},  // an integer, too large for 64 bits
      {"0xffffffffffffffffff", std::nullopt, true},
      {"1.5", std::nullopt, false},
      {"1.", std::nullopt, false},
      {"1e5", std::nullopt, false},
      {"2f32", std::nullopt, false},
      {"0b12", std::nullopt, false},
      {"0o8", std::nullopt, false},
      {"0x", std::nullopt, false},
      {"_1", std::nullopt, false},
      {"\"1\"", std::nullopt, false},
      {"'1'", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integer_literal_value(c.text), c.value) << c.text;
    EXPECT_EQ(is_integer_literal(c.text), c.integer) << c.text;
  }
}

}  // namespace
}  // namespace kelvo::syntax
