// Turns an error value into the tokens that make the compiler report it.
#pragma once

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo {

// One `::core::compile_error! { "text" }` per message, in order. The path and
// the `!` carry the message's start span, the braces and the literal its end span.
TokenStream to_compile_error(const Error& error);

}  // namespace kelvo
