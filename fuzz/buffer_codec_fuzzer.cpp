// Any byte string after a valid header is a buffer the codec must refuse or
// accept without UB (the header checks are simple and unit-tested); an
// accepted input must come back unchanged through the output encoding, as
// references to its trees and as a copy of its tokens, and so must the same tokens all at the call
// site, sent as text where they can. Unlisted contents go out only by
// reference: an answer that copies them is refused.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "bridge/buffer_codec.hpp"
#include "platform/lex/render.hpp"
#include "testing/buffer_codec_testing.hpp"
#include "testing/token_testing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvo::bridge;
  Bytes input = {'K', 'L', 'V', 'I', kFormatVersion};
  input.insert(input.end(), data, data + size);
  kelvo::Result<Input> in = decode_input(input);
  if (!in) {
    Bytes output = {'K', 'L', 'V', 'O', kFormatVersion};
    output.insert(output.end(), data, data + size);
    (void)decode_output(output, Input{});
    return 0;
  }
  std::string expected = kelvo::render_with_spans(in->item);
  const std::vector<kelvo::Token>& toks = in->item.tokens();
  const bool unlisted = std::any_of(toks.begin(), toks.end(), [](const kelvo::Token& t) { return t.is_unlisted(); });
  kelvo::TokenStream refs;
  refs.append(in->item);
  for (const kelvo::TokenStream* out : {&refs, &in->item}) {
    kelvo::Result<Bytes> encoded = encode_output(*out, *in);
    if (unlisted && out != &refs) {
      if (encoded) __builtin_trap();
      continue;
    }
    kelvo::Result<kelvo::TokenStream> back = encoded ? decode_output(*encoded, *in) : encoded.error();
    if (!back || kelvo::render_with_spans(*back) != expected) __builtin_trap();
  }
  if (unlisted) return 0;
  kelvo::TokenStream moved;
  for (kelvo::Token t : in->item.tokens()) {
    t.span = kelvo::kCallSite;
    moved.push(t);
  }
  kelvo::Result<Bytes> encoded = encode_output(moved, *in, TextRuns::All);
  kelvo::Result<kelvo::TokenStream> back = encoded ? decode_output(*encoded, *in) : encoded.error();
  if (!back || kelvo::render_with_spans(*back) != kelvo::render_with_spans(moved)) __builtin_trap();
  return 0;
}
