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

std::string render_impl(const TokenStream& ts, bool spans) {
  std::string out;
  const auto& toks = ts.tokens();
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    bool glue = i > 0 && toks[i - 1].is_punct() && toks[i - 1].spacing == Spacing::Joint && t.is_punct();
    if (i > 0 && !glue) out += ' ';
    out += render_token(t);
    if (spans && !t.is_close()) {
      out += '@';
      out += t.span == kCallSite ? std::string("cs") : std::to_string(t.span);
    }
  }
  return out;
}

}  // namespace

std::string render_token(const Token& t) {
  switch (t.kind) {
    case TokKind::Ident: return t.raw ? "r#" + t.text : t.text;
    case TokKind::Punct:
    case TokKind::Literal: return t.text;
    case TokKind::Open: return open_text(t.delim);
    case TokKind::Close: return close_text(t.delim);
    case TokKind::Ref: return "⟪input " + std::to_string(t.partner) + "⟫";
  }
  return "?";
}

std::string render(const TokenStream& ts) { return render_impl(ts, false); }
std::string render_with_spans(const TokenStream& ts) { return render_impl(ts, true); }

}  // namespace kelvo
