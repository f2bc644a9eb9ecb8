// Where the expander's output goes as it is made: a printer that writes it out at once,
// or a token stream that keeps it.
#pragma once

#include "platform/lex/token.hpp"

namespace kelvo::tools {

class TokenSink {
 public:
  virtual ~TokenSink() = default;
  // Open and Close entries come in balanced order; partner offsets are not read.
  virtual void put(const Token& t) = 0;
  void put_all(const TokenStream& ts) {
    for (const Token& t : ts.tokens()) put(t);
  }
};

// Keeps the tokens.
class StreamSink : public TokenSink {
 public:
  void put(const Token& t) override { stream.push(t); }
  TokenStream stream;
};

// Indentation, in levels, past which nested output is not indented further: the output of
// deep input then grows with the number of tokens, not with depth times tokens.
inline constexpr std::size_t kMaxIndent = 32;

}  // namespace kelvo::tools
