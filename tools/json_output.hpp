// The `--json` form of a token stream: an array of token trees, each span
// written as "LINE:COL" from the lexer's positions table, or "call-site".
#pragma once

#include <string>
#include <vector>

#include "platform/lex/lexer.hpp"
#include "platform/lex/token.hpp"

namespace kelvo::tools {

// One token tree per line, nested groups indented. Span ids outside the table
// (none come from the lexer or the engine) are written as "call-site".
std::string to_json(const TokenStream& ts, const std::vector<Position>& positions);

}  // namespace kelvo::tools
