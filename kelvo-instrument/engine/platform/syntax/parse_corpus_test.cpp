// Round trip over real code: every corpus file that parses prints back as exactly
// the tokens it was lexed into, spans included. (Whether every file the compiler
// accepts also parses is checked by tools/check-corpus.sh, which asks rustc.)
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/syntax/parse_test_support.hpp"

namespace kelvo::syntax {
namespace {

namespace fs = std::filesystem;

// The corpus packages (one a line, `#` comments), as Debian installs them: package
// librust-NAME-dev puts crate NAME (its `_` written `-`) in REGISTRY/NAME-VERSION/.
constexpr std::string_view kRegistry = "/usr/share/cargo/registry";
const fs::path kPackageList = fs::path(KELVO_SOURCE_DIR) / "tests" / "corpus-packages.txt";

std::vector<std::string> corpus_crates() {
  std::vector<std::string> crates;
  std::ifstream in(kPackageList);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string package;
    if (!(words >> package)) continue;
    constexpr std::string_view prefix = "librust-", suffix = "-dev";
    bool named = package.size() > prefix.size() + suffix.size() && package.starts_with(prefix) && package.ends_with(suffix);
    // Kept as it is, a name outside the pattern matches no folder and is reported as missing.
    crates.push_back(named ? package.substr(prefix.size(), package.size() - prefix.size() - suffix.size()) : package);
  }
  return crates;
}

// Whether `dir` is a version of `crate`: NAME-DIGIT..., with `_` in the folder read as `-`.
bool is_crate_dir(const fs::path& dir, std::string_view crate) {
  std::string name = dir.filename().string();
  std::replace(name.begin(), name.end(), '_', '-');
  return name.size() > crate.size() + 1 && name.starts_with(crate) && name[crate.size()] == '-' &&
         std::isdigit(static_cast<unsigned char>(name[crate.size() + 1]));
}

struct Corpus {
  std::size_t listed = 0;
  std::vector<fs::path> files;
  std::vector<std::string> missing;  // crates of the list with no folder in the registry
};

Corpus corpus() {
  Corpus corpus;
  std::vector<fs::path> dirs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(kRegistry), ec))
    if (entry.is_directory()) dirs.push_back(entry.path());
  std::vector<std::string> crates = corpus_crates();
  corpus.listed = crates.size();
  for (const std::string& crate : crates) {
    bool found = false;
    for (const fs::path& dir : dirs) {
      if (!is_crate_dir(dir, crate)) continue;
      found = true;
      for (const auto& f : fs::recursive_directory_iterator(dir, ec))
        if (f.is_regular_file() && f.path().extension() == ".rs") corpus.files.push_back(f.path());
    }
    if (!found) corpus.missing.push_back(crate);
  }
  std::sort(corpus.files.begin(), corpus.files.end());
  return corpus;
}

// The index of the first token where the two streams differ (in anything but the
// partner offsets, which the printer rebuilds), or nothing when they are equal.
std::optional<std::size_t> first_difference(const TokenStream& a, const TokenStream& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || x.delim() != y.delim() || x.spacing() != y.spacing() || x.raw() != y.raw() || x.span != y.span ||
        x.text() != y.text())
      return i;
  }
  if (a.size() != b.size()) return n;
  return std::nullopt;
}

TEST(ParseCorpus, ParsedFilesPrintBackTheirTokens) {
  Corpus found = corpus();
  ASSERT_GT(found.listed, 0u) << "no packages listed in " << kPackageList;
  if (found.files.empty()) GTEST_SKIP() << "no corpus under " << kRegistry << " (tools/check-prerequisites.sh installs it)";
  // Some crates there and others not: a package missing, or one whose folder the list's name does not find.
  for (const std::string& crate : found.missing)
    ADD_FAILURE() << "no " << crate << "-VERSION under " << kRegistry << " for the corpus list " << kPackageList;
  const std::vector<fs::path>& files = found.files;
  std::size_t parsed = 0;
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    LexResult lexed = lex(text.str());
    if (!std::holds_alternative<Lexed>(lexed)) continue;
    const TokenStream& tokens = std::get<Lexed>(lexed).tokens;
    auto file = parse_file(tokens);
    if (!file) continue;
    ++parsed;
    EXPECT_EQ(file->verify(kMaxTreeHeight, true), "") << path;
    auto diff = first_difference(file->tokens(file->root()), tokens);
    EXPECT_FALSE(diff) << path << ": printed tokens differ from token " << *diff;
  }
  EXPECT_GT(parsed, 0u);
}

}  // namespace
}  // namespace kelvo::syntax
