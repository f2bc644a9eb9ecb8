// Parse throughput over the corpus: the files are read and lexed once, then
// parse_file runs over all of them per iteration. Reports tokens/s and bytes/s.
// And over one generated file of ordinary instrumented functions (the shapes of
// tools/peak-memory.sh), parsed whole: tokens/s, and the parse's peak memory per
// input token (the growth of the process's peak resident size over the parse).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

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

// Functions of the shapes users write, to `bytes` of text.
std::string generated_source(std::size_t bytes) {
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    out += "/// Loads record " + n + ".\n#[instrument(skip(conn), err)]\npub fn load_" + n +
           "(conn: &Conn, id: u64, name: &str) -> Result<Vec<u8>, Error> {\n"
           "    let row = conn.query(\"select * from t where id = ?\", &[&id])?;\n"
           "    if row.is_empty() { return Err(Error::missing(id)); }\n"
           "    Ok(row.iter().map(|b| b ^ 0x5a).collect())\n}\n\nimpl Store" + n +
           " {\n    #[instrument(level = \"debug\", ret, fields(len = self.items.len()))]\n"
           "    fn get(&self, key: &str) -> Option<&Item> { self.items.get(key) }\n\n"
           "    #[instrument(name = \"store.put\", skip_all)]\n"
           "    async fn put(&mut self, key: String, value: Item) -> bool {\n"
           "        let old = self.items.insert(key, value).await;\n"
           "        match old { Some(_) => false, None => true }\n    }\n}\n\n";
  }
  return out;
}

// A field of /proc/self/status in bytes (VmRSS: resident now, VmHWM: the peak since the last reset).
std::size_t status_bytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size(), field) == 0 && line[field.size()] == ':')
      return std::stoull(line.substr(field.size() + 1)) * 1024;
  return 0;
}

// Makes the peak resident size the present one (Linux: `5` into clear_refs), so that what
// the lexing took does not hide the parse's peak.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_ParseGenerated(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  TokenStream ts;
  {
    LexResult lexed = lex(generated_source(bytes));
    ts = std::get<Lexed>(std::move(lexed)).tokens;
  }
  reset_peak_rss();
  const std::size_t before = status_bytes("VmRSS");
  for (auto _ : state) {
    auto r = syntax::parse_file(ts);
    if (!r) state.SkipWithError("the generated file does not parse");
    benchmark::DoNotOptimize(r);
  }
  const std::size_t after = status_bytes("VmHWM");
  state.counters["tokens"] = static_cast<double>(ts.size());
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(ts.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["parse_peak_bytes/token"] = static_cast<double>(after - before) / static_cast<double>(ts.size());
}
BENCHMARK(BM_ParseGenerated)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
