// Rewrites the value expressions of `fields(...)` so that they name the
// generated code's bindings: identifiers that name a recorded parameter take
// that parameter's identifier (so `self` becomes `_self` in an inner function),
// and a type that is exactly the path `Self` becomes the known self type.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/lex/token.hpp"
#include "platform/syntax/views.hpp"

namespace kelvo {

struct IdentAndTypesRenamer {
  // (from, to): an identifier whose text is that of `from` is replaced by a copy of `to`.
  std::vector<std::pair<Token, Token>> ident_renames;
  // (name, type): a path type whose path text is `name` is replaced by the tokens of `type`.
  std::vector<std::pair<std::string, syntax::NodeView>> type_renames;

  // Rewrites the expression `expr`, and says whether anything was renamed. Every pair is
  // tried in order, later pairs seeing earlier replacements; types reached are never
  // entered, nor macro bodies. Tokens that are not one expression are left as they are.
  bool rename(TokenStream& expr) const;
};

}  // namespace kelvo
