// Parse throughput over the corpus: the files are read and lexed once, then
// parse_file runs over all of them per iteration. Reports tokens/s and bytes/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/lex/lexer.hpp"
#include "platform/syntax/parser.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelvo;

constexpr std::string_view kRegistry = "/usr/share/cargo/registry";
constexpr std::string_view kCrates[] = {"syn", "proc-macro2", "quote", "serde", "futures-util", "hashbrown",
                                        "itertools", "nom", "regex-syntax", "memchr", "smallvec",
                                        "crossbeam-channel", "paste", "bytes", "either"};

struct Corpus {
  std::vector<TokenStream> files;  // those that parse
  std::size_t tokens = 0;
  std::size_t bytes = 0;
};

bool wanted(const fs::path& dir) {
  std::string name = dir.filename().string();
  return std::any_of(std::begin(kCrates), std::end(kCrates), [&](std::string_view c) {
    return name.size() > c.size() + 1 && name.compare(0, c.size(), c) == 0 && name[c.size()] == '-' &&
           std::isdigit(static_cast<unsigned char>(name[c.size() + 1]));
  });
}

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    std::error_code ec;
    for (const auto& crate : fs::directory_iterator(fs::path(kRegistry), ec)) {
      if (!crate.is_directory() || !wanted(crate.path())) continue;
      for (const auto& f : fs::recursive_directory_iterator(crate.path(), ec)) {
        if (!f.is_regular_file() || f.path().extension() != ".rs") continue;
        std::ifstream in(f.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        LexResult lexed = lex(text.str());
        auto* ok = std::get_if<Lexed>(&lexed);
        if (!ok || !syntax::parse_file(ok->tokens)) continue;
        out.tokens += ok->tokens.size();
        out.bytes += text.str().size();
        out.files.push_back(std::move(ok->tokens));
      }
    }
    return out;
  }();
  return c;
}

void BM_ParseCorpus(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.files.empty()) {
    state.SkipWithError("no corpus installed (tools/check-corpus.sh installs it)");
    return;
  }
  for (auto _ : state) {
    for (const TokenStream& ts : c.files) {
      auto r = syntax::parse_file(ts);
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(c.tokens), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["files"] = static_cast<double>(c.files.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
