// The words that have no raw form: `r#self`, `r#Self`, `r#super`, `r#crate`
// and `r#_` are no identifiers. The compiler's lexer refuses them, yet after
// saying so it may still hand one to a macro as a raw identifier; no token
// carries one back, so a macro that would copy it reports it instead.
#pragma once

#include <string>
#include <string_view>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo {

// Whether `r#` and `word` is not an identifier.
bool has_no_raw_form(std::string_view word);

// What is wrong with `r#word` (`'r#word` when it is a lifetime's name), in the compiler's words.
std::string no_raw_form_message(std::string_view word, bool lifetime);

// The first raw identifier of `ts` that has no raw form, as an error at it.
Status check_raw_forms(const TokenStream& ts);

}  // namespace kelvo
