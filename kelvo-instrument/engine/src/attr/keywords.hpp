// The argument grammar's keywords (table in keywords.def).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo::kw {

enum class Keyword : std::uint8_t {
#define KELVO_ARG_KEYWORD(id, text) id,
#include "src/attr/keywords.def"
#undef KELVO_ARG_KEYWORD
  None,  // what `of` answers for every other token
};

// The text lookahead messages list: the keyword in backquotes.
std::string_view display(Keyword k);

// The keyword the token is (a plain identifier of exactly its text), or None.
Keyword of(const Token& t);
// The keyword the next token is, or None: read once, then compared by code.
Keyword at(const syntax::Cursor& cur);
// The token is the keyword.
bool is(const Token& t, Keyword k);
// The next token is the keyword.
bool peek(const syntax::Cursor& cur, Keyword k);
// Consumes the keyword's identifier, or fails with "expected `text`" at the current token.
Result<Token> parse(syntax::Cursor& cur, Keyword k);

}  // namespace kelvo::kw
