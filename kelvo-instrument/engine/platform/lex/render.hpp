// The one canonical rendering of tokens, for tests and messages.
//
// Token trees are separated by one space; a joint punctuation character is
// glued to the punctuation that follows it (`::`, `=>`). Groups print their
// delimiters; an invisible group prints as `⟦ ... ⟧`. A raw identifier prints
// with its `r#`. With spans, every token is followed by `@N` (`@cs` for the
// call site); a group's span follows its opening delimiter. A reference to an
// input tree prints as `⟪input N⟫`: resolve it first to see its tokens.
#pragma once

#include <string>

#include "platform/lex/token.hpp"

namespace kelvo {

std::string render(const TokenStream& ts);
std::string render_with_spans(const TokenStream& ts);
// One token, as `render` prints it (a delimiter entry prints its character).
std::string render_token(const Token& t);

}  // namespace kelvo
