// The identifiers a parameter pattern binds, each with how it is recorded.
#pragma once

#include <vector>

#include "platform/lex/token.hpp"
#include "platform/syntax/views.hpp"
#include "src/expand/record_type.hpp"

namespace kelvo {

struct RecordedName {
  Token ident;  // as written in the pattern, span included
  RecordType kind;
};

// Depth first, left to right. A top-level identifier (also under `&`) gets
// `kind`; identifiers inside struct, tuple and tuple-struct patterns are always
// debugged. Other patterns (wildcards, slices, or-patterns, parentheses, ...)
// and `@` subpatterns bind nothing that is recorded.
std::vector<RecordedName> param_names(const syntax::NodeView& pattern, RecordType kind);

}  // namespace kelvo
