/*
 * Binds the instrument engine to the C entry: `answer` decodes the buffer and calls the sink,
 * while the code here supplies the work and the fault report.
 */
#include "bridge/abi.h"

#include <utility>

#include "bridge/abi_call.hpp"
#include "bridge/buffer_codec.hpp"
#include "src/lib/instrument.hpp"

namespace kelvo::bridge {

Bytes internal_error(std::string_view what) {
  // Encoded against an empty Input, because the fault may be that no input could be decoded.
  Result<Bytes> out = encode_output(kelvo::internal_error(what), Input{});
  return out ? std::move(out).value() : Bytes();
}

}  // namespace kelvo::bridge

extern "C" void kelvo_instrument_expand(const uint8_t* in, size_t len, kelvo_sink sink, void* ctx) {
  using namespace kelvo::bridge;
  answer(in, len, sink, ctx, [](const Input& input) {
    // An error Result here is not lost: `answer` passes its message to `internal_error`.
    return encode_output(kelvo::instrument(input.args, input.item), input, TextRuns::Long);
  });
}
