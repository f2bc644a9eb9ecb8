// The one canonical rendering of tokens, for tests and messages.
//
// Token trees are separated by one space; a joint punctuation character is
// glued to the punctuation that follows it (`::`, `=>`). Groups print their
// delimiters; an invisible group prints as `⟦ ... ⟧`. A raw identifier prints
// with its `r#`. A reference to an input tree prints as `⟪input N⟫`: resolve
// it first to see its tokens.
#pragma once

#include <string>

#include "platform/lex/token.hpp"

namespace kelvo {

std::string render(const TokenStream& ts);
// One token, as `render` prints it (a delimiter entry prints its character).
std::string render_token(const Token& t);

// `render`, with `after(t, out)` called after each token is written.
template <typename After>
std::string render_tokens(const TokenStream& ts, After after) {
  std::string out;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const Token& t = ts[i];
    bool glue = i > 0 && ts[i - 1].is_punct() && ts[i - 1].spacing() == Spacing::Joint && t.is_punct();
    if (i > 0 && !glue) out += ' ';
    out += render_token(t);
    after(t, out);
  }
  return out;
}

}  // namespace kelvo
