// The expander's walk over a whole file: every item that carries an outer
// `#[instrument]`, `#[kelvo::instrument]` or `#[::kelvo::instrument]` (bare
// or with a parenthesized argument list) is replaced by the macro's output,
// called as the compiler calls it, wherever the compiler would expand it;
// the output is expanded again. `cfg` and `cfg_attr` are not evaluated: an
// attribute inside `cfg_attr` is left as written.
#pragma once

#include <functional>

#include "platform/lex/token.hpp"

namespace kelvo::tools {

// An attribute macro: argument tokens and item tokens in, replacement out.
using AttributeMacro = std::function<TokenStream(TokenStream args, TokenStream item)>;

// Expands with `kelvo::instrument`.
TokenStream expand_file(const TokenStream& file);
TokenStream expand_file(const TokenStream& file, const AttributeMacro& macro);

}  // namespace kelvo::tools
