// The argument grammar's keywords (table in keywords.def).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo {

// Named apart from `Kw`, the language's keywords: these are words only inside the arguments.
enum class ArgKeyword : std::uint8_t {
#define KELVO_ARG_KEYWORD(id, text) id,
#define KELVO_MODE_KEYWORD(id, text) id,
#include "src/attr/keywords.def"
#undef KELVO_MODE_KEYWORD
#undef KELVO_ARG_KEYWORD
  None,  // what `of` answers for every other token
};

// The keywords that start an argument: the first this many.
constexpr std::size_t kArgumentStarts = 0
#define KELVO_ARG_KEYWORD(id, text) +1
#define KELVO_MODE_KEYWORD(id, text)
#include "src/attr/keywords.def"
#undef KELVO_MODE_KEYWORD
#undef KELVO_ARG_KEYWORD
    ;
#define KELVO_ARG_KEYWORD(id, text) \
  static_assert(static_cast<std::size_t>(ArgKeyword::id) < kArgumentStarts, "argument keywords come first");
#define KELVO_MODE_KEYWORD(id, text)
#include "src/attr/keywords.def"
#undef KELVO_MODE_KEYWORD
#undef KELVO_ARG_KEYWORD

namespace arg_keyword {

// The text lookahead messages list: the keyword in backquotes.
std::string_view display(ArgKeyword k);

// The keyword the token is (a plain identifier of exactly its text), or None.
ArgKeyword of(const Token& t);
// The keyword the next token is, or None: read once, then compared by code.
ArgKeyword at(const syntax::Cursor& cur);
// The token is the keyword.
bool is(const Token& t, ArgKeyword k);
// The next token is the keyword.
bool peek(const syntax::Cursor& cur, ArgKeyword k);
// Consumes the keyword's identifier, or fails with "expected `text`" at the current token.
Result<Token> parse(syntax::Cursor& cur, ArgKeyword k);

}  // namespace arg_keyword
}  // namespace kelvo
