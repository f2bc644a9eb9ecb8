// Output templates written as Rust text: `quote("::kelvo::span!($args)", span, {{"args", ts}})`.
//
// The template is tokenized the way the compiler's lexer would (identifiers,
// punctuation joint when the next character is punctuation, `"..."` string
// literals, delimited groups); every token it makes carries `span`. `$name`
// splices the tokens of the hole of that name, which keep their own spans.
// Templates are fixed texts of this program, so an unknown hole is a bug of the
// caller: it splices nothing (the tests of each template would show it).
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/lex/token.hpp"

namespace kelvo {

struct Hole {
  std::string_view name;
  const TokenStream& tokens;
};

void quote_into(TokenStream& out, std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes = {});
TokenStream quote(std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes = {});

}  // namespace kelvo
