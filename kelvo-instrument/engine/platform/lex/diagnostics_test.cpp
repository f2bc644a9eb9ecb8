/*
 * Checks the message table against itself, the filling of holes, and the engine's sources, where
 * each entry's name has to occur. That last check reads the source tree under KELVO_SOURCE_DIR at
 * run time, so the test binary alone is not enough.
 */
#include "platform/lex/diagnostics.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace kelvo {
namespace {

// Steps over both braces of a hole, as fill_diagnostic does, so the two agree on what counts as
// one.
std::size_t holes(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++n;
  return n;
}

TEST(Diagnostics, EachTextIsUniqueAndHasAHolePerArgument) {
  std::set<std::string_view> texts;
  for (const DiagnosticEntry& d : kDiagnostics) {
    EXPECT_TRUE(texts.insert(d.text).second) << d.name << " repeats the text \"" << d.text << "\"";
    EXPECT_EQ(holes(d.text), d.arguments) << d.name;
  }
}

TEST(Diagnostics, ArgumentsFillTheHolesInOrderAndOtherBracesStay) {
  EXPECT_EQ(diagnostic<Diag::Expected>(","), "expected `,`");
  EXPECT_EQ(diagnostic<Diag::ExpectedTriedTwo>("type", "lifetime"), "expected type or lifetime");
  EXPECT_EQ(diagnostic<Diag::MismatchedClosingDelimiter>("`)`", "[", "1:1", "`)`", "1:3"),
            "mismatched closing delimiter: `)`; the `[` at 1:1 is unclosed, and the `)` at 1:3 does not match it");
  // An argument that holds `{}` is copied, not filled again.
  EXPECT_EQ(diagnostic<Diag::ExpectedTriedTwo>("{}", "x"), "expected {} or x");
  EXPECT_EQ(diagnostic<Diag::ExpectedSemiOrBrace>(), "expected `;` or `{`");
  // `{...}` is no hole, since its braces are not adjacent.
  EXPECT_EQ(diagnostic<Diag::IncorrectUnicodeEscape>(), "incorrect unicode escape sequence: `\\u{...}` expected");
}

// Every entry is named somewhere in the engine's own sources: a message no code
// gives any more leaves the table with it.
TEST(Diagnostics, EveryEntryIsUsedByTheEngine) {
  const std::filesystem::path engine = std::filesystem::path(KELVO_SOURCE_DIR) / "kelvo-instrument/engine";
  std::string sources;
  for (const auto& f : std::filesystem::recursive_directory_iterator(engine)) {
    const std::string name = f.path().filename().string();
    const std::string ext = f.path().extension().string();
    // Naming an entry here would not show that the engine gives it: the comment in
    // diagnostics.hpp, for one, mentions `Diag::ExpectedType`.
    if ((ext != ".cpp" && ext != ".hpp") || name.find("_test") != std::string::npos ||
        name.rfind("diagnostics.", 0) == 0)
      continue;
    std::ifstream in(f.path());
    std::stringstream text;
    text << in.rdbuf();
    sources += text.str();
  }
  // With nothing read, every entry would be reported as unused.
  ASSERT_FALSE(sources.empty()) << engine;
  for (const DiagnosticEntry& d : kDiagnostics) {
    const std::string use = "Diag::" + std::string(d.name);
    bool found = false;
    // A plain text search, so a mention in a comment counts. The name must end where the match
    // does: `Diag::Expected` also begins `Diag::ExpectedTriedTwo`, where the following `T` rejects
    // the match and the search moves on.
    for (std::size_t at = sources.find(use); at != std::string::npos && !found; at = sources.find(use, at + 1)) {
      const char next = at + use.size() < sources.size() ? sources[at + use.size()] : ' ';
      found = !(std::isalnum(static_cast<unsigned char>(next)) || next == '_');
    }
    EXPECT_TRUE(found) << d.name << " is not used";
  }
}

}  // namespace
}  // namespace kelvo
