// A token stream printed as readable Rust source: a line break after `{`,
// `}` and `;` of item and statement lists, indentation by group depth, and
// spaces placed so that the text lexes back to the same tokens, spacing of
// punctuation included (an invisible group prints as its contents).
#pragma once

#include <string>

#include "platform/lex/token.hpp"

namespace kelvo::tools {

std::string print_source(const TokenStream& ts);

}  // namespace kelvo::tools
