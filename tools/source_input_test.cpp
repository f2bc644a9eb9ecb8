#include "tools/source_input.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/lex/lexer.hpp"

namespace kelvo::tools {
namespace {

std::string read_stream(const std::string& input, std::uint64_t limit = kMaxInputBytes) {
  std::istringstream in(input);
  auto r = read_source("-", in, limit);
  if (auto* e = std::get_if<ReadError>(&r)) return "error: " + e->message;
  return std::get<std::string>(r);
}

std::string lex_outcome(std::string_view text) {
  LexResult r = lex(text);
  if (auto* e = std::get_if<LexError>(&r))
    return std::to_string(e->at.line) + ":" + std::to_string(e->at.col) + ": " + e->message;
  return "lexes";
}

// A read that stops early returns a prefix; lexing it must fail exactly as lexing the whole
// input does, at the same place.
TEST(SourceInput, StopsAtTheFirstSignOfNonSourceWithTheSameError) {
  const std::string chunk_less_one(65535, ' ');
  struct Case {
    std::string input;
    std::size_t kept;  // bytes of the input that the read returns
  } cases[] = {
      {std::string("\0\0\0\0", 4), 1},
      {std::string("fn f() {\n  \0 }", 14), 12},
      {std::string("a\r\n\0", 4), 4},
      {std::string("\xEF\xBB\xBF\0x", 5), 4},           // after a byte-order mark
      {std::string("\"\xC3\xA9\" \0", 6), 6},             // after a two-byte character
      {"ab\xFF" "cd", 3},                                 // not UTF-8 at all
      {"x \xE0\x80\x80", 4},                              // overlong
      {"x \xED\xA0\x80", 4},                              // a surrogate
      {"x \xF4\x90\x80\x80", 4},                          // past U+10FFFF
      {"x \xC3(", 4},                                     // a lead byte without its continuation
      // Legal text, NULs in literals and comments included, is read whole.
      {std::string("\"a\0b\"", 5), 5},
      {std::string("// \0\nx", 6), 6},
      {std::string("/* \0 */", 8), 8},
      {std::string("'\0'", 3), 3},
      {chunk_less_one + "\xE2\x82\xAC", 65538},           // a character across two chunks
      {"fn f() { \xE2\x82", 11},                          // cut short: the lexer says so
      {"/* \xF0\x9F\x98\x80 */ fn f() {}", 20},
  };
  for (const auto& c : cases) {
    std::string got = read_stream(c.input);
    EXPECT_EQ(got.size(), c.kept) << testing::PrintToString(c.input.substr(0, 40));
    EXPECT_EQ(c.input.substr(0, got.size()), got);
    EXPECT_EQ(lex_outcome(got), lex_outcome(c.input)) << testing::PrintToString(c.input.substr(0, 40));
  }
}

TEST(SourceInput, RefusesInputOverTheLimit) {
  EXPECT_EQ(read_stream("fn f() {}", 9), "fn f() {}");
  EXPECT_EQ(read_stream("fn f() {}", 8), "error: input larger than 8 bytes");
  EXPECT_EQ(read_stream(std::string(70000, ' '), 65536), "error: input larger than 65536 bytes");
  EXPECT_EQ(read_stream("", 0), "");
}

}  // namespace
}  // namespace kelvo::tools
