// For tests and fuzzers of token streams, and compiled only into them (not
// into the engine the macro crate links: tools/check-engine-symbols.sh).
#pragma once

#include <cstddef>
#include <string>

#include "platform/lex/token.hpp"

namespace kelvo {

// Number of top-level token trees.
std::size_t tree_count(const TokenStream& ts);
// Appends a group holding `inner` whose Close has its own span.
void group(TokenStream& ts, Delim d, SpanId span, const TokenStream& inner, SpanId close_span);
// `render`, every token followed by `@N` (`@cs` for the call site); a group's
// span follows its opening delimiter.
std::string render_with_spans(const TokenStream& ts);

}  // namespace kelvo
