// Round trip over real code: every corpus file that parses prints back as exactly
// the tokens it was lexed into, spans included. (Whether every file the compiler
// accepts also parses is checked by tools/check-corpus.sh, which asks rustc.)
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/syntax/parse_test_support.hpp"

namespace kelvo::syntax {
namespace {

namespace fs = std::filesystem;

// The crates of the corpus packages, as Debian installs them: REGISTRY/NAME-VERSION/.
constexpr std::string_view kRegistry = "/usr/share/cargo/registry";
constexpr std::string_view kCrates[] = {"syn", "proc-macro2", "quote", "serde", "futures-util", "hashbrown",
                                        "itertools", "nom", "regex-syntax", "memchr", "smallvec",
                                        "crossbeam-channel", "paste", "bytes", "either"};

bool is_corpus_crate_dir(const fs::path& dir) {
  std::string name = dir.filename().string();
  for (std::string_view crate : kCrates) {
    if (name.size() > crate.size() + 1 && name.compare(0, crate.size(), crate) == 0 && name[crate.size()] == '-' &&
        std::isdigit(static_cast<unsigned char>(name[crate.size() + 1])))
      return true;
  }
  return false;
}

std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& crate : fs::directory_iterator(fs::path(kRegistry), ec)) {
    if (!crate.is_directory() || !is_corpus_crate_dir(crate.path())) continue;
    for (const auto& f : fs::recursive_directory_iterator(crate.path(), ec))
      if (f.is_regular_file() && f.path().extension() == ".rs") files.push_back(f.path());
  }
  std::sort(files.begin(), files.end());
  return files;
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
  std::vector<fs::path> files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus under " << kRegistry << " (tools/check-corpus.sh installs it)";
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
