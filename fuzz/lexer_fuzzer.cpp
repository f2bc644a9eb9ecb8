// Lexes arbitrary bytes: it must never crash, and what it accepts must be a
// well-formed stream (balanced groups, one position per span id).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/lex/lexer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kelvo::LexResult r = kelvo::lex(text);
  if (auto* e = std::get_if<kelvo::LexError>(&r)) {
    if (e->message.empty() || e->at.line == 0 || e->at.col == 0) __builtin_trap();
    return 0;
  }
  const kelvo::Lexed& l = std::get<kelvo::Lexed>(r);
  if (!l.tokens.balanced() || l.positions.size() != l.tokens.size() + 1) __builtin_trap();
  for (std::size_t i = 0; i < l.tokens.size(); ++i) {
    const kelvo::Token& t = l.tokens[i];
    if (t.span != i + 1 || l.positions[t.span].line == 0) __builtin_trap();
    if (t.is_open() && !l.tokens[i + t.partner()].is_close()) __builtin_trap();
  }
  return 0;
}
