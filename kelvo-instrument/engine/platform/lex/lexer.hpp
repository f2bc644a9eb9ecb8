// The Rust lexer: source text to the token trees the compiler would hand a
// procedural macro for the same text (edition 2021 rules).
//
// Literals keep their source text; lifetimes are a joint `'` and an
// identifier; doc comments become `#` [`!`] `[doc = "..."]`; comments and a
// leading shebang line are dropped. Every flat token gets its own span id,
// its index in the stream plus one, and the positions table says where in
// the text each one starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo {

// A place in the source: 1-based line, 1-based column counted in characters.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Lexed {
  TokenStream tokens;
  // positions[span] for every span id of `tokens`; positions[kCallSite] is {0, 0}.
  std::vector<Position> positions;
  // Just past the last character: where "unexpected end of input" points.
  Position end;
};

// Source text has no span ids, so a lexing error says where it is itself.
struct LexError {
  std::string message;
  Position at;
};

using LexResult = std::variant<Lexed, LexError>;

// Lexes a whole source file: a byte-order mark and a shebang line at the start are skipped,
// CRLF line ends count as LF. Never throws.
LexResult lex(std::string_view source);

// The tokens alone, for callers that build token streams from text (tests, fixtures);
// a lexing error becomes an Error at the call site whose message starts with "LINE:COL: ".
Result<TokenStream> lex_tokens(std::string_view source);

}  // namespace kelvo
