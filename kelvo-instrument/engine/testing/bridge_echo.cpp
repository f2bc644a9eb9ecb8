#include "testing/bridge_echo.h"

#include <cstddef>

#include "bridge/abi_call.hpp"
#include "bridge/buffer_codec.hpp"
#include "platform/lex/token.hpp"

namespace kelvo::bridge {
namespace {

// The item with each top-level group rebuilt at the call site around the
// same contents (references to them), as a generator builds the blocks it
// wraps code in.
TokenStream with_new_groups(const TokenStream& item) {
  TokenStream out;
  for (std::size_t i = 0; i < item.size(); i = item.tree_end(i)) {
    if (!item[i].is_open()) {
      out.append_range(item, i, i + 1);
      continue;
    }
    out.open(item[i].delim(), kCallSite);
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

extern "C" void kelvo_bridge_echo(const uint8_t* in, size_t len, int mode, kelvo_sink sink, void* ctx) {
  using namespace kelvo::bridge;
  answer(in, len, sink, ctx, [mode](const Input& input) {
    if (mode == KELVO_ECHO_NEW_GROUPS) return encode_output(with_new_groups(input.item), input);
    if (mode == KELVO_ECHO_CALL_SITE) return encode_output(at_call_site(input.item), input, TextRuns::All);
    if (mode == KELVO_ECHO_CALL_SITE_TOKENS) return encode_output(at_call_site(input.item), input);
    // References to the item's trees, or (a copy is no longer the input) its tokens one by one.
    kelvo::TokenStream echo;
    if (mode == KELVO_ECHO_TOKENS)
      echo = kelvo::TokenStream(input.item);
    else
      echo.append(input.item);
    return encode_output(echo, input);
  });
}
