// Throughput of the bridge codec on a large function-like stream: what one
// invocation pays to cross between the shim and the engine.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/buffer_codec.hpp"
#include "testing/buffer_codec_testing.hpp"
#include "platform/lex/lexer.hpp"

namespace kelvo::bridge {
namespace {

// A function of `n` statements `let name_i: u32 = (i + 1) * [i, "s"].len();`.
TokenStream big_item(int n) {
  std::string text = "fn big() {";
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    text += " let name_" + k + ": u32 = (" + k + " + 1) * [" + k + ", \"s\"].len();";
  }
  text += " }";
  Result<TokenStream> ts = lex_tokens(text);
  return ts ? std::move(ts).value() : TokenStream{};
}

void BM_InputEncodeDecode(benchmark::State& state) {
  TokenStream item = big_item(static_cast<int>(state.range(0)));
  if (item.empty()) return state.SkipWithError("fixture does not lex");
  for (auto _ : state) {
    Bytes buf = encode_input({}, item);
    Result<Input> in = decode_input(buf);
    benchmark::DoNotOptimize(in);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item.size()));
}
BENCHMARK(BM_InputEncodeDecode)->Arg(1000)->Arg(10000);

enum class Refs : bool { Off, On };

// The answer: the item wrapped in a new brace group, its statements unchanged
// (references to them, or a copy of their tokens).
void BM_OutputEncodeDecode(benchmark::State& state, Refs refs) {
  Result<Input> in = decode_input(encode_input({}, big_item(static_cast<int>(state.range(0)))));
  if (!in) return state.SkipWithError("fixture does not decode");
  TokenStream out;
  out.open(Delim::Brace, kCallSite);
  if (refs == Refs::On)
    out.append(in->item);
  else
    out.append(TokenStream(in->item));
  out.close(kCallSite);
  for (auto _ : state) {
    Result<Bytes> buf = encode_output(out, *in);
    Result<TokenStream> back = decode_output(*buf, *in);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK_CAPTURE(BM_OutputEncodeDecode, tree_refs, Refs::On)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_OutputEncodeDecode, token_by_token, Refs::Off)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace kelvo::bridge
