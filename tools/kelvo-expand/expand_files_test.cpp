// The expansions of tests/expand/: each NAME.rs, expanded by the command line as
// `kelvo-expand NAME.rs` does, must print exactly NAME.expanded.rs. After an intended
// change, tools/update-expansions.sh rewrites the expected files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kelvo-expand/cli.hpp"

namespace kelvo::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(KELVO_SOURCE_DIR) / "tests" / "expand";
constexpr std::string_view kExpanded = ".expanded.rs";

bool is_expected(const std::string& name) { return name.ends_with(kExpanded); }

// The inputs' stems, sorted: one test case each.
std::vector<std::string> inputs() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(kDir)) {
    std::string name = e.path().filename().string();
    if (e.path().extension() == ".rs" && !is_expected(name)) out.push_back(e.path().stem().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// A line diff from `want` to `got`, `-` for expected lines and `+` for printed ones, with
// two lines of context around each change and the expected file's line numbers.
std::string diff(const std::string& want_text, const std::string& got_text) {
  const auto want = lines(want_text), got = lines(got_text);
  const std::size_t n = want.size(), m = got.size();
  // Longest common subsequence from each suffix: the files are small.
  std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = want[i] == got[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  struct Line {
    char mark;
    std::size_t at;  // line number in the expected file
    const std::string* text;
  };
  std::vector<Line> all;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && want[i] == got[j]) {
      all.push_back({' ', i + 1, &want[i]}), ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      all.push_back({'-', i + 1, &want[i]}), ++i;
    } else {
      all.push_back({'+', i + 1, &got[j]}), ++j;
    }
  }
  // Each change with two lines of context; runs of shown lines are hunks.
  std::vector<bool> show(all.size(), false);
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k].mark != ' ')
      for (std::size_t x = k >= 2 ? k - 2 : 0; x < std::min(all.size(), k + 3); ++x) show[x] = true;
  std::string out;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (!show[k]) continue;
    if (k == 0 || !show[k - 1]) out += "@@ line " + std::to_string(all[k].at) + "\n";
    out += all[k].mark + *all[k].text + "\n";
  }
  return out;
}

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class ExpandFiles : public testing::TestWithParam<std::string> {};

TEST_P(ExpandFiles, ExpandsAsExpected) {
  const fs::path input = kDir / (GetParam() + ".rs");
  const fs::path expected = kDir / (GetParam() + std::string(kExpanded));
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(run_cli({input.string()}, in, out, err), 0) << err.str();
  ASSERT_TRUE(fs::exists(expected)) << expected << " is missing: run tools/update-expansions.sh";
  const std::string want = read(expected);
  if (out.str() != want)
    ADD_FAILURE() << "kelvo-expand " << input.filename() << " differs from " << expected.filename()
                  << " (- expected, + printed; tools/update-expansions.sh rewrites it):\n"
                  << diff(want, out.str());
}

INSTANTIATE_TEST_SUITE_P(TestsExpand, ExpandFiles, testing::ValuesIn(inputs()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(ExpandFilesDir, EveryExpectedFileHasItsInput) {
  for (const auto& e : fs::directory_iterator(kDir)) {
    std::string name = e.path().filename().string();
    if (!is_expected(name)) continue;
    EXPECT_TRUE(fs::exists(kDir / (name.substr(0, name.size() - kExpanded.size()) + ".rs"))) << name;
  }
}

TEST(ExpandFilesDiff, MarksTheChangedLinesWithContext) {
  EXPECT_EQ(diff("a\nb\nc\nd\ne\nf\ng\n", "a\nb\nc\nD\ne\nf\ng\n"), "@@ line 2\n b\n c\n-d\n+D\n e\n f\n");
  EXPECT_EQ(diff("a\n", "a\nb\n"), "@@ line 1\n a\n+b\n");
  EXPECT_EQ(diff("x\n", "x\n"), "");
}

}  // namespace
}  // namespace kelvo::tools
