#include "bridge/abi.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "bridge/buffer_codec.hpp"
#include "platform/lex/compile_error.hpp"
#include "src/lib/instrument.hpp"

namespace kelvo::bridge {
namespace {

// The compile error that reports a fault of the engine itself; empty when even
// that cannot be made.
Bytes internal_error(const char* what) noexcept {
  try {
    std::string message = "internal error in #[instrument]: ";
    message += what;
    return encode_output(to_compile_error(Error(std::move(message), kCallSite)), Input{}, TreeRefs::Off);
  } catch (...) {
    return {};
  }
}

// Decodes the input, runs `make` on it and hands its answer to the sink; any
// failure on the way becomes the internal-error answer.
template <class Make>
void answer(const std::uint8_t* in, std::size_t len, kelvo_sink sink, void* ctx, Make make) noexcept {
  Bytes out;
  try {
    if (in == nullptr && len != 0) {
      out = internal_error("malformed token buffer: no data");
    } else {
      Result<Input> input = decode_input(ByteView(in, len));
      out = input ? make(std::move(input).value()) : internal_error(input.error().message().c_str());
    }
  } catch (const std::bad_alloc&) {
    out = internal_error("out of memory");
  } catch (const std::exception& e) {
    out = internal_error(e.what());
  } catch (...) {
    out = internal_error("unknown exception");
  }
  sink(ctx, out.data(), out.size());
}

// The item with each top-level group rebuilt at the call site around the
// same contents, as a generator builds the blocks it wraps code in.
TokenStream with_new_groups(const TokenStream& item) {
  TokenStream out;
  for (std::size_t i = 0; i < item.size(); i = item.tree_end(i)) {
    if (!item[i].is_open()) {
      out.push(item[i]);
      continue;
    }
    out.open(item[i].delim, kCallSite);
    out.append_range(item, i + 1, item.tree_end(i) - 1);
    out.close(kCallSite);
  }
  return out;
}

// The item with every token at the call site, as most tokens of an answer are.
TokenStream at_call_site(const TokenStream& item) {
  TokenStream out;
  for (Token t : item.tokens()) {
    t.span = kCallSite;
    out.push(t);
  }
  return out;
}

}  // namespace
}  // namespace kelvo::bridge

extern "C" void kelvo_instrument_expand(const uint8_t* in, size_t len, kelvo_sink sink, void* ctx) {
  using namespace kelvo::bridge;
  answer(in, len, sink, ctx, [](Input input) {
    // The engine gets copies: the input itself is what tree references compare with.
    kelvo::TokenStream out = kelvo::instrument(input.args, input.item);
    return encode_output(out, input, TreeRefs::On, TextRuns::On);
  });
}

extern "C" void kelvo_bridge_echo(const uint8_t* in, size_t len, int mode, kelvo_sink sink, void* ctx) {
  using namespace kelvo::bridge;
  answer(in, len, sink, ctx, [mode](Input input) {
    if (mode == KELVO_ECHO_NEW_GROUPS) return encode_output(with_new_groups(input.item), input, TreeRefs::On);
    if (mode == KELVO_ECHO_CALL_SITE) return encode_output(at_call_site(input.item), input, TreeRefs::On, TextRuns::On);
    if (mode == KELVO_ECHO_CALL_SITE_TOKENS) return encode_output(at_call_site(input.item), input, TreeRefs::Off);
    return encode_output(input.item, input, mode == KELVO_ECHO_TOKENS ? TreeRefs::Off : TreeRefs::On);
  });
}
