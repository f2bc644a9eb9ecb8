// Decoding of the input buffer and encoding of the answer (format in
// buffer_format.hpp). Decoding checks everything: a malformed buffer is an
// error value, never UB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/buffer_io.hpp"
#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo::bridge {

// The two streams of one invocation, marked as the call's input: token i
// (counted over args, then item) has span id i+1.
struct Input {
  TokenStream args;
  TokenStream item;

  std::size_t size() const { return args.size() + item.size(); }
};

Result<Input> decode_input(ByteView buf);

// A text costs the shim a compiler call to lex it and one to join its stream
// to its group's; with no span of their own, a few tokens' records cost less.
inline constexpr std::size_t kFewestTextTokens = 4;

enum class TextRuns : std::uint8_t { Off, All, Long };

// Every reference to an input tree goes out as one TreeRef record, and every
// new group whose contents are references to exactly the trees of an input
// group's contents as one ContentsRef record; a reference that names no tree
// of `input` is an error. With `TextRuns::All`, each maximal run of the other
// trees that can go as text (see buffer_format.hpp) goes out as one Text
// record; with `TextRuns::Long`, only a run of at least kFewestTextTokens
// tokens does, and a shorter one as token records.
Result<Bytes> encode_output(const TokenStream& out, const Input& input, TextRuns text = TextRuns::Off);

}  // namespace kelvo::bridge
