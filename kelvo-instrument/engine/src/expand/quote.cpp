#include "src/expand/quote.hpp"

namespace kelvo {
namespace {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }

bool is_delim(char c) {
  switch (c) {
    case '(': case ')': case '[': case ']': case '{': case '}': return true;
    default: return false;
  }
}

// Punctuation as the compiler's lexer sees it; `$` opens a hole here.
bool is_template_punct(char c) { return c != '$' && is_punct_char(c); }

Delim delim_of(char c) {
  switch (c) {
    case '(': case ')': return Delim::Paren;
    case '[': case ']': return Delim::Bracket;
    default: return Delim::Brace;
  }
}

}  // namespace

void Splice::write(TokenStream& out) const {
  if (tokens_)
    out.append(*tokens_);
  else if (token_)
    out.push(*token_);
  else
    quoted_->tmpl.expand_into(out, quoted_->span, quoted_->holes);
}

std::size_t Splice::size_bound() const {
  if (tokens_) return tokens_->size();
  if (token_) return 1;
  return quoted_->tmpl.size_bound(quoted_->holes);
}

Template::Template(std::string_view text) : text_(text) {
  auto piece = [&](PieceKind kind, std::size_t at = 0, std::size_t size = 0, Delim delim = Delim::None) {
    pieces_.push_back({kind, delim, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(size)});
  };
  auto token = [&] { piece(PieceKind::Token, tokens_.size() - 1); };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (is_space(c)) {
      ++i;
    } else if (is_word_char(c)) {
      std::size_t j = i;
      while (j < n && is_word_char(text[j])) ++j;
      tokens_.ident(text.substr(i, j - i), kCallSite);
      token();
      i = j;
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < n && is_word_char(text[j])) ++j;
      piece(PieceKind::Hole, i + 1, j - i - 1);
      i = j;
    } else if (c == '"') {
      std::size_t j = text.find('"', i + 1);
      j = j == std::string_view::npos ? n : j + 1;
      tokens_.literal(text.substr(i, j - i), kCallSite);
      token();
      i = j;
    } else if (c == '(' || c == '[' || c == '{') {
      piece(PieceKind::Open, 0, 0, delim_of(c));
      ++i;
    } else if (is_delim(c)) {
      piece(PieceKind::Close);
      ++i;
    } else {
      bool joint = i + 1 < n && is_template_punct(text[i + 1]);
      tokens_.punct(c, joint ? Spacing::Joint : Spacing::Alone, kCallSite);
      token();
      ++i;
    }
  }
}

void Template::expand_into(TokenStream& out, SpanId span, std::initializer_list<Hole> holes) const {
  for (const Piece& p : pieces_) {
    switch (p.kind) {
      case PieceKind::Token: {
        Token t = tokens_[p.at];
        t.span = span;
        out.push(std::move(t));
        break;
      }
      case PieceKind::Open: out.open(p.delim, span); break;
      case PieceKind::Close: out.close(span); break;
      case PieceKind::Hole: {
        const std::string_view name = text(p);
        for (const Hole& h : holes)
          if (h.name == name) h.tokens.write(out);
        break;
      }
    }
  }
}

std::size_t Template::size_bound(std::initializer_list<Hole> holes) const {
  std::size_t n = pieces_.size();
  for (const Hole& h : holes) n += h.tokens.size_bound();
  return n;
}

TokenStream Template::expand(SpanId span, std::initializer_list<Hole> holes) const {
  TokenStream out;
  out.reserve(size_bound(holes));
  expand_into(out, span, holes);
  return out;
}

TokenStream quote(std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes) {
  return Template(tmpl).expand(span, holes);
}

}  // namespace kelvo
