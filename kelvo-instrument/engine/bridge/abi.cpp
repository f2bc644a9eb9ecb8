/*
 * Serves a macro invocation arriving over the C interface: answer() decodes the buffer and turns
 * failures into internal_error(), while the lambda here runs the engine and encodes its tokens.
 */
#include "bridge/abi.h"

#include <string>
#include <utility>

#include "bridge/abi_call.hpp"
#include "bridge/buffer_codec.hpp"
#include "platform/lex/compile_error.hpp"
#include "src/lib/instrument.hpp"

namespace kelvo::bridge {

Bytes internal_error(const char* what) noexcept {
  try {
    std::string message = "internal error in #[instrument]: ";
    message += what;
    // Building the message can itself throw, and noexcept would then terminate; the empty answer
    // avoids that.
    return encode_output(to_compile_error(Error(std::move(message), kCallSite)), Input{}, TreeRefs::Off);
  } catch (...) {
    return {};
  }
}

}  // namespace kelvo::bridge

extern "C" void kelvo_instrument_expand(const uint8_t* in, size_t len, kelvo_sink sink, void* ctx) {
  using namespace kelvo::bridge;
  answer(in, len, sink, ctx, [](Input input) {
    // The engine gets copies: the input itself is what tree references compare with.
    kelvo::TokenStream out = kelvo::instrument(input.args, input.item);
    return encode_output(out, input, TreeRefs::On, TextRuns::On);
  });
}
