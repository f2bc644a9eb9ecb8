/*
 * Tests levels and event lists at two depths. `level_of` calls `parse_level` directly and prints
 * spans, which shows whether tokens were made at the call site or kept from the user. The other
 * helpers go through `InstrumentArgs::parse_stream`, because leftover tokens of an `err` list are
 * reported only at the end of the whole parse.
 */
#include "src/attr/level.hpp"

#include <gtest/gtest.h>

#include "platform/lex/render.hpp"
#include "src/attr/args_testing.hpp"
#include "src/attr/instrument_args.hpp"
#include "src/attr/leftovers.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

using testing::describe;
using testing::toks;

constexpr const char* kUnknown =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a "
    "number 1-5";

// The level of `level = ...` as printed, or the error.
std::string level_of(std::string_view text) {
  testing::Parsing p(text);
  Result<Level> r = parse_level(p.cur);
  return r ? render_with_spans(r->tokens()) : p.error(r.error());
}

// Literals count by value, not by spelling: `\x62` is `b`, so the escaped string names DEBUG, and
// `0_5` is five, the last entry. 18446744073709551619 is 2^64 + 3; cut to 64 bits it would be 3
// and pass as INFO, so it must be refused. `crate` is a keyword and `-1` starts with punctuation,
// so neither gets past the lookahead.
TEST(Level, WrittenForms) {
  const std::string unknown = kUnknown;
  auto fixed = [](const char* constant) {
    return std::string(":@cs:@cs kelvo@cs :@cs:@cs Level@cs :@cs:@cs ") + constant + "@cs";
  };
  const testing::Case cases[] = {
      {"level = \"trace\"", fixed("TRACE")},
      {"level = \"INFO\"", fixed("INFO")},
      {"level = \"Info\"", fixed("INFO")},
      {"level = \"warn\"", fixed("WARN")},
      {"level = r\"error\"", fixed("ERROR")},
      {"level = \"de\\x62ug\"", fixed("DEBUG")},
      // Integers by value, whatever base, separators or suffix.
      {"level = 1", fixed("TRACE")},
      {"level = 3u8", fixed("INFO")},
      {"level = 0x3", fixed("INFO")},
      {"level = 0_5", fixed("ERROR")},
      // A path is kept as written, spans included.
      {"level = Level::DEBUG", "Level@3 :@4:@5 DEBUG@6"},
      {"level = my_levels::CHOSEN", "my_levels@3 :@4:@5 CHOSEN@6"},
      // Unknown values are reported at the literal itself.
      {"level = \"information\"", unknown + " @ \"information\""},
      {"level = 0", unknown + " @ 0"},
      {"level = 6", unknown + " @ 6"},
      {"level = 18446744073709551619", unknown + " @ 18446744073709551619"},
      {"level = [1]", "expected one of: string literal, integer literal, identifier @ ["},
      {"level = -1", "expected one of: string literal, integer literal, identifier @ -"},
      {"level = 1.0", "expected one of: string literal, integer literal, identifier @ 1.0"},
      {"level = crate::X", "expected one of: string literal, integer literal, identifier @ crate"},
      {"level =", "unexpected end of input, expected one of: string literal, integer literal, identifier @ cs"},
      {"level \"info\"", "expected `=` @ \"info\""},
  };
  testing::expect_table(cases, level_of);
}

// `parse_level_value` has consumed the literal before it finds the value unknown, so it reports
// the saved span. An error taken from the cursor would point past the literal: at the comma, at
// the end of the input or at the closing parenthesis.
TEST(Level, UnknownLiteralIsReportedAtItselfEvenAsTheLastArgument) {
  const std::string at_literal = std::string(kUnknown) + " @ ";
  const testing::Case cases[] = {
      {"level = \"nope\", skip_all", at_literal + "\"nope\""},
      {"level = \"nope\"", at_literal + "\"nope\""},
      {"err(level = 9)", at_literal + "9"},
  };
  testing::expect_table(cases, [](std::string_view input) {
    TokenStream ts = toks(input);
    Result<InstrumentArgs> r = InstrumentArgs::parse_stream(ts);
    return r ? std::string("accepted") : describe(ts, r.error());
  });
}

// `err` followed by the text, through the whole argument parse.
std::string event_args_of(std::string_view list) {
  // The text is joined on directly, so an empty one tests `err` without a list.
  TokenStream ts = toks("err" + std::string(list));
  Result<InstrumentArgs> r = InstrumentArgs::parse_stream(ts);
  if (!r) return describe(ts, r.error());
  const EventArgs& e = *r->error_event_args;
  const char* mode = e.format_mode == FormatMode::Debug     ? "Debug"
                     : e.format_mode == FormatMode::Display ? "Display"
                                                            : "Default";
  return (e.level_arg ? render(e.level_arg->tokens()) : std::string("-")) + " " + mode;
}

// In `(,)` the first item consumes nothing, the comma is taken, and the second item finds the end.
// After a comma the format check comes before the identifier check, so `(Debug,)` is refused
// because a format is already set, while `(level = 1,)` passes. A third item is never read: its
// comma becomes the leftover.
TEST(EventArgs, Lists) {
  const testing::Case cases[] = {
      {"", "- Default"},
      {"()", "- Default"},
      {"(,)", "- Default"},
      {"(Debug)", "- Debug"},
      {"(Display)", "- Display"},
      {"(level = \"warn\")", ":: kelvo :: Level :: WARN Default"},
      {"(level = \"warn\", Debug)", ":: kelvo :: Level :: WARN Debug"},
      {"(Debug, level = \"warn\")", ":: kelvo :: Level :: WARN Debug"},
      {"(level = 1,)", ":: kelvo :: Level :: TRACE Default"},
      {"(debug)", "unknown event formatting mode, expected either `Debug` or `Display` @ debug"},
      {"(r#Debug)", "unknown event formatting mode, expected either `Debug` or `Display` @ r#Debug"},
      {"(\"Debug\")", "expected `,` or `)` @ \"Debug\""},
      {"(Debug level = 1)", "expected `,` or `)` @ level"},
      {"(Debug, Display)", "expected only a single format argument @ Display"},
      {"(Debug,)", "unexpected end of input, expected only a single format argument @ )"},
      {"(level = 1, level = 2)", "expected only a single `level` argument @ level#2"},
      {"(level = 1, Debug, Display)", "unexpected token, expected `)` @ ,#2"},
      {"(level = \"x\")", "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or "
                          "\"error\", or a number 1-5 @ \"x\""},
  };
  testing::expect_table(cases, event_args_of);
}

TEST(EventArgs, LevelFallsBackToTheCallersDefault) {
  EventArgs none;
  EXPECT_EQ(none.level(Level::Kind::Error).kind(), Level::Kind::Error);
  // Info is also what a default `Level` holds, so this shows that the choice depends on whether a
  // level was given, not on its value.
  EventArgs info{Level(Level::Kind::Info), FormatMode::Default};
  EXPECT_EQ(info.level(Level::Kind::Error).kind(), Level::Kind::Info);
}

}  // namespace
}  // namespace kelvo
