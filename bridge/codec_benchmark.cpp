// Throughput of the bridge codec on a large function-like stream: what one
// invocation pays to cross between the shim and the engine.
#include <benchmark/benchmark.h>

#include "bridge/buffer_codec.hpp"

namespace kelvo::bridge {
namespace {

// `n` statements `let name_i: u32 = (i + 1) * [i, "s"].len();` inside one brace group.
TokenStream big_item(int n) {
  TokenStream ts;
  ts.ident("fn", 0);
  ts.ident("big", 0);
  ts.open(Delim::Paren, 0);
  ts.close(0);
  ts.open(Delim::Brace, 0);
  for (int i = 0; i < n; ++i) {
    ts.ident("let", 0);
    ts.ident("name_" + std::to_string(i), 0);
    ts.punct(':', Spacing::Alone, 0);
    ts.ident("u32", 0);
    ts.punct('=', Spacing::Alone, 0);
    ts.open(Delim::Paren, 0);
    ts.literal(std::to_string(i), 0);
    ts.punct('+', Spacing::Alone, 0);
    ts.literal("1", 0);
    ts.close(0);
    ts.punct('*', Spacing::Alone, 0);
    ts.open(Delim::Bracket, 0);
    ts.literal(std::to_string(i), 0);
    ts.punct(',', Spacing::Alone, 0);
    ts.literal("\"s\"", 0);
    ts.close(0);
    ts.punct('.', Spacing::Alone, 0);
    ts.ident("len", 0);
    ts.open(Delim::Paren, 0);
    ts.close(0);
    ts.punct(';', Spacing::Alone, 0);
  }
  ts.close(0);
  return ts;
}

void BM_InputEncodeDecode(benchmark::State& state) {
  TokenStream item = big_item(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Bytes buf = encode_input({}, item);
    Result<Input> in = decode_input(buf);
    benchmark::DoNotOptimize(in);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item.size()));
}
BENCHMARK(BM_InputEncodeDecode)->Arg(1000)->Arg(10000);

// The answer: the item wrapped in a new brace group, its statements unchanged.
void BM_OutputEncodeDecode(benchmark::State& state, TreeRefs refs) {
  Result<Input> in = decode_input(encode_input({}, big_item(static_cast<int>(state.range(0)))));
  if (!in) return state.SkipWithError("fixture does not decode");
  TokenStream out;
  out.open(Delim::Brace, kCallSite);
  out.append(in->item);
  out.close(kCallSite);
  for (auto _ : state) {
    Bytes buf = encode_output(out, *in, refs);
    Result<TokenStream> back = decode_output(buf, *in);
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK_CAPTURE(BM_OutputEncodeDecode, tree_refs, TreeRefs::On)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_OutputEncodeDecode, token_by_token, TreeRefs::Off)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace kelvo::bridge
