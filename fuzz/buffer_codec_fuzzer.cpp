// Any byte string after a valid header is a buffer the codec must refuse or
// accept without UB (the header checks are simple and unit-tested); an
// accepted input must come back unchanged through the output encoding, with
// tree references and without, and so must the same tokens all at the call
// site, sent as text where they can.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bridge/buffer_codec.hpp"
#include "platform/lex/render.hpp"
#include "platform/lex/token_test_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvo::bridge;
  Bytes input = {'K', 'L', 'V', 'I', 1};
  input.insert(input.end(), data, data + size);
  kelvo::Result<Input> in = decode_input(input);
  if (!in) {
    Bytes output = {'K', 'L', 'V', 'O', 1};
    output.insert(output.end(), data, data + size);
    (void)decode_output(output, Input{});
    return 0;
  }
  std::string expected = kelvo::render_with_spans(in->item);
  for (TreeRefs refs : {TreeRefs::On, TreeRefs::Off}) {
    kelvo::Result<kelvo::TokenStream> back = decode_output(encode_output(in->item, *in, refs), *in);
    if (!back || kelvo::render_with_spans(*back) != expected) __builtin_trap();
  }
  kelvo::TokenStream moved;
  for (kelvo::Token t : in->item.tokens()) {
    t.span = kelvo::kCallSite;
    moved.push(t);
  }
  kelvo::Result<kelvo::TokenStream> back = decode_output(encode_output(moved, *in, TreeRefs::On, TextRuns::On), *in);
  if (!back || kelvo::render_with_spans(*back) != kelvo::render_with_spans(moved)) __builtin_trap();
  return 0;
}
