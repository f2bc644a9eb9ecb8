// The flat buffer that carries token streams between the Rust shim and the
// engine: one buffer in, one buffer out, per invocation.
//
// Integers are little-endian; a text is a u32 byte length and its UTF-8 bytes.
//
//   input   "KLVI" version  u32 A  record...
//           The first A records are the argument stream, the rest (to the end
//           of the buffer) the item stream; each part is balanced on its own.
//           Input records carry no span: the record at index i, counted over
//           both streams, has span id i+1 (0 is the call site). The shim's span
//           table is indexed the same way: an Open's id names the group's whole
//           span, a Close's id the closing delimiter's span.
//   output  "KLVO" version  record...
//           No record carries a span of its own: a token record or a
//           contents reference takes the span of the last Span record before
//           it, the call site (0) before the first. Most of an answer's
//           single tokens come in runs at one span (a signature's name, the
//           return type's), so that one span serves each run.
//           The references let the shim hand back the compiler's own trees:
//           besides being faster than rebuilding, that keeps what a rebuilt
//           tree loses (the compiler reads a rebuilt invisible group as if its
//           delimiters were not there).
//
// Records, each a tag byte and then its fields (the codes in buffer_format.def):
//   Ident    1  u8 raw (0 | 1), text        the identifier without its r#
//   Punct    2  u8 char, u8 spacing         spacing 0 alone, 1 joint
//   Literal  3  text                        the literal's source text
//   Open     4  u8 delimiter                0 ( ), 1 { }, 2 [ ], 3 invisible
//   Close    5                              closes the innermost open group;
//                                           a rebuilt group's span is its
//                                           Open's, so a Close needs none
//   TreeRef  6  u32 index, u32 count        output only: the `count` (at least
//                                           1) consecutive input token trees
//                                           from the one whose first record has
//                                           this index, handed back unchanged
//   ContentsRef 7  u8 delimiter, u32 index  output only: a new group holding
//                                           exactly the contents of the input
//                                           group whose Open has this index
//   Text     8  text                        output only: token trees, all at the
//                                           call site, as source text that the
//                                           shim parses in one go
//   Span     9  u32 span id                 output only: the span of the
//                                           records that follow
//   Unlisted 10                             input only, alone in a brace
//                                           group: that group's contents, not
//                                           listed (a function body the engine
//                                           need not read); it is one input
//                                           tree, handed back by reference

// Text saves the shim a compiler call per token for the many new tokens of an
// answer. The encoder writes only what parses back to the very same tokens:
// every token is preceded by a space unless it follows joint punctuation;
// joint punctuation is followed by punctuation (or is the quote of a
// lifetime), never ends a text and never glues into a comment or `##`; no
// invisible group, raw identifier, non-ASCII identifier or negative literal is
// written as text.
#pragma once

#include <cstdint>

#include "platform/lex/token.hpp"

namespace kelvo::bridge {

#define KELVO_WIRE_MAGIC(direction, text) \
  inline constexpr char k##direction##Magic[4] = {text[0], text[1], text[2], text[3]};
#include "bridge/buffer_format.def"
inline constexpr std::uint8_t kFormatVersion =
#define KELVO_WIRE_VERSION(n) n
#include "bridge/buffer_format.def"
    ;

enum class Tag : std::uint8_t {
#define KELVO_WIRE_TAG(id, code) id = code,
#include "bridge/buffer_format.def"
};

// A delimiter's code on the wire is its value in the engine.
#define KELVO_WIRE_DELIM(id, rust, code) static_assert(static_cast<int>(Delim::id) == code);
#include "bridge/buffer_format.def"

}  // namespace kelvo::bridge
