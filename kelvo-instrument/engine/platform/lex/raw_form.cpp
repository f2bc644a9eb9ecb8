/*
 * Looks each word up in the keyword table to decide whether `r#` may precede it, and scans a
 * stream's flat tokens for the first raw identifier that fails.
 */
#include "platform/lex/raw_form.hpp"

namespace kelvo {

bool has_no_raw_form(std::string_view word) { return !has_raw_form(keyword_of(word)); }

std::string no_raw_form_message(std::string_view word, bool lifetime) {
  return "`" + std::string(word) + "` cannot be a raw " + (lifetime ? "lifetime" : "identifier");
}

Status check_raw_forms(const TokenStream& ts) {
  const std::vector<Token>& toks = ts.tokens();
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (!t.is_ident() || !t.raw() || !has_no_raw_form(t.text())) continue;
    // A lifetime is a joint quote and its name.
    const bool lifetime = i > 0 && toks[i - 1].is_punct('\'') && toks[i - 1].spacing() == Spacing::Joint;
    // The span is the identifier's, not the quote's; later offenders go unreported.
    return Error(no_raw_form_message(t.text(), lifetime), t.span);
  }
  return ok_status();
}

}  // namespace kelvo
