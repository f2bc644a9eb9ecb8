// The frame of a C ABI entry: decodes the input buffer, runs the entry's work
// on it and hands the answer to the sink exactly once; nothing is thrown out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "bridge/abi.h"
#include "bridge/buffer_codec.hpp"
#include "platform/lex/internal_error.hpp"

namespace kelvo::bridge {

// The answer that reports a fault of the engine itself; empty when even that
// cannot be made.
Bytes internal_error(std::string_view what);

// Runs `make` on the decoded input (its answer a Result<Bytes>); any failure on the way becomes
// the internal-error answer.
template <class Make>
void answer(const std::uint8_t* in, std::size_t len, kelvo_sink sink, void* ctx, Make make) noexcept {
  Bytes out = guarded(
      [&] {
        if (in == nullptr && len != 0) return internal_error(diagnostic<Diag::MalformedBuffer>("no data"));
        Result<Input> input = decode_input(ByteView(in, len));
        Result<Bytes> made = input ? make(static_cast<const Input&>(*input)) : Result<Bytes>(input.error());
        return made ? std::move(made).value() : internal_error(made.error().message());
      },
      [](std::string_view what) { return internal_error(what); });
  sink(ctx, out.data(), out.size());
}

}  // namespace kelvo::bridge
