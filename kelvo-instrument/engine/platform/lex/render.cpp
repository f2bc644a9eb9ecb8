/*
 * Turns single tokens into text by kind, and passes whole streams to `render_tokens` with a
 * callback that appends nothing, so no spans are printed.
 */
#include "platform/lex/render.hpp"

namespace kelvo {
namespace {

const char* open_text(Delim d) {
  switch (d) {
    case Delim::Paren: return "(";
    case Delim::Brace: return "{";
    case Delim::Bracket: return "[";
    case Delim::None: return "⟦";
  }
  // Reached only when `d` holds none of the listed values.
  return "?";
}

const char* close_text(Delim d) {
  switch (d) {
    case Delim::Paren: return ")";
    case Delim::Brace: return "}";
    case Delim::Bracket: return "]";
    case Delim::None: return "⟧";
  }
  return "?";
}

}  // namespace

std::string render_token(const Token& t) {
  switch (t.kind) {
    case TokKind::Ident: return t.raw() ? "r#" + std::string(t.text()) : std::string(t.text());
    case TokKind::Punct:
    case TokKind::Literal: return std::string(t.text());
    case TokKind::Open: return open_text(t.delim());
    case TokKind::Close: return close_text(t.delim());
    // The reference is not followed; its index sits in the partner field, so index 3 prints as
    // `⟪input 3⟫`.
    case TokKind::Ref: return "⟪input " + std::to_string(t.partner()) + "⟫";
    case TokKind::Unlisted: return "⟪unlisted⟫";
  }
  return "?";
}

std::string render(const TokenStream& ts) {
  return render_tokens(ts, [](const Token&, std::string&) {});
}

}  // namespace kelvo
