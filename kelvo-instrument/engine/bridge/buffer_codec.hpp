// Encoding and decoding of the flat token buffer (format in buffer_format.hpp).
// Decoding checks everything: a malformed buffer is an error value, never UB.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo::bridge {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The two streams of one invocation; input token i (counted over args, then
// item) has span id i+1.
struct Input {
  TokenStream args;
  TokenStream item;

  std::size_t size() const { return args.size() + item.size(); }
  // The stream holding input token `index` and the token's offset in it, or
  // null when there is no such token.
  const TokenStream* locate(std::size_t index, std::size_t& offset) const;
};

Bytes encode_input(const TokenStream& args, const TokenStream& item);
Result<Input> decode_input(ByteView buf);

enum class TreeRefs : bool { Off, On };
enum class TextRuns : bool { Off, On };

// With `TreeRefs::On`, every output token tree that equals, spans included, the
// input tree its span names (a group with all its contents, or a single token)
// goes out as one TreeRef record, and every other group whose contents are
// exactly those of an input group as one ContentsRef record. With
// `TextRuns::On`, each maximal run of the other trees that can go as text (see
// buffer_format.hpp) goes out as one Text record.
Bytes encode_output(const TokenStream& out, const Input& input, TreeRefs refs, TextRuns text = TextRuns::Off);

// One output record as written: a token (a Close's delimiter is not known
// here), a reference to the input tree starting at `index`, a new group
// (`delim` and `span` its Open's, `close_span` its Close's span) around the
// contents of the input group whose Open is at `index`, or call-site trees as
// `text`. Texts are views of the buffer read.
struct OutputRecord {
  enum class Kind : std::uint8_t { Token, TreeRef, ContentsRef, Text };
  Kind kind = Kind::Token;
  TokKind token = TokKind::Punct;  // Token: the token's kind
  Delim delim = Delim::None;       // Open, ContentsRef
  Spacing spacing = Spacing::Alone;  // Punct
  bool raw = false;                  // Ident
  std::string_view text;             // Ident, Literal, Text; Punct: its character
  std::uint32_t index = 0;
  SpanId span = kCallSite;
  SpanId close_span = kCallSite;
};
// Appends the token of a Token record; a Close closes `out`'s innermost group.
void append_token(TokenStream& out, const OutputRecord& rec);
Result<std::vector<OutputRecord>> read_output(ByteView buf);
// The output stream, references resolved against `input`.
Result<TokenStream> decode_output(ByteView buf, const Input& input);

}  // namespace kelvo::bridge
