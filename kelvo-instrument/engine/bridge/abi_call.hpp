// The frame of a C ABI entry: decodes the input buffer, runs the entry's work
// on it and hands the answer to the sink exactly once; nothing is thrown out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <utility>

#include "bridge/abi.h"
#include "bridge/buffer_codec.hpp"

namespace kelvo::bridge {

// The compile error that reports a fault of the engine itself; empty when even
// that cannot be made.
Bytes internal_error(std::string_view what) noexcept;

// Runs `make` on the decoded input (its answer a Result<Bytes>); any failure on the way becomes
// the internal-error answer.
template <class Make>
void answer(const std::uint8_t* in, std::size_t len, kelvo_sink sink, void* ctx, Make make) noexcept {
  Bytes out;
  try {
    if (in == nullptr && len != 0) {
      out = internal_error(diagnostic<Diag::MalformedBuffer>("no data"));
    } else {
      Result<Input> input = decode_input(ByteView(in, len));
      Result<Bytes> made = input ? make(static_cast<const Input&>(*input)) : Result<Bytes>(input.error());
      out = made ? std::move(made).value() : internal_error(made.error().message());
    }
  } catch (const std::bad_alloc&) {
    out = internal_error(diagnostic<Diag::OutOfMemory>());
  } catch (const std::exception& e) {
    out = internal_error(e.what());
  } catch (...) {
    out = internal_error(diagnostic<Diag::UnknownException>());
  }
  sink(ctx, out.data(), out.size());
}

}  // namespace kelvo::bridge
