/*
 * Lexes template text once into a flat list of pieces, then replays that list into a token stream
 * on each expansion. The constructor makes a single pass and chooses a piece by its first
 * character. A hole is handed to Splice, which copies a stream or runs another template on the
 * same output, so nested expansions need no stream in between.
 */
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
  // Each constructor sets exactly one of the two pointers. A nested template is written with its
  // own span, not the outer one.
  if (tokens_)
    out.append(*tokens_);
  else
    quoted_->tmpl.expand_into(out, quoted_->span, quoted_->holes);
}

Template::Template(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (is_space(c)) {
      ++i;
    } else if (is_word_char(c)) {
      std::size_t j = i;
      while (j < n && is_word_char(text[j])) ++j;
      pieces_.push_back({PieceKind::Ident, Delim::None, Spacing::Alone, std::string(text.substr(i, j - i))});
      i = j;
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < n && is_word_char(text[j])) ++j;
      // The `$` is left out of the stored name, so `$args,` gives a hole `args` followed by a
      // comma.
      pieces_.push_back({PieceKind::Hole, Delim::None, Spacing::Alone, std::string(text.substr(i + 1, j - i - 1))});
      i = j;
    } else if (c == '"') {
      // The first `"` ends the literal, as no escape is recognised, and the quotes stay in the
      // text. Without a closing quote the literal runs to the end; the test for npos keeps the
      // addition from wrapping to 0.
      std::size_t j = text.find('"', i + 1);
      j = j == std::string_view::npos ? n : j + 1;
      pieces_.push_back({PieceKind::Literal, Delim::None, Spacing::Alone, std::string(text.substr(i, j - i))});
      i = j;
    } else if (c == '(' || c == '[' || c == '{') {
      pieces_.push_back({PieceKind::Open, delim_of(c), Spacing::Alone, std::string()});
      ++i;
    } else if (is_delim(c)) {
      // Opening delimiters were taken by the branch before, so this one is closing. Its delimiter
      // is not kept, since closing a group in the output takes only a span.
      pieces_.push_back({PieceKind::Close, Delim::None, Spacing::Alone, std::string()});
      ++i;
    } else {
      // In `::a` the first colon is joint and the second alone. In `&$h` the `&` is alone, because
      // `$` does not count as punctuation here.
      bool joint = i + 1 < n && is_template_punct(text[i + 1]);
      pieces_.push_back({PieceKind::Punct, Delim::None, joint ? Spacing::Joint : Spacing::Alone, std::string(1, c)});
      ++i;
    }
  }
}

void Template::expand_into(TokenStream& out, SpanId span, std::initializer_list<Hole> holes) const {
  for (const Piece& p : pieces_) {
    switch (p.kind) {
      case PieceKind::Ident: out.ident(p.text, span); break;
      case PieceKind::Punct: out.punct(p.text[0], p.spacing, span); break;
      case PieceKind::Literal: out.literal(p.text, span); break;
      case PieceKind::Open: out.open(p.delim, span); break;
      case PieceKind::Close: out.close(span); break;
      case PieceKind::Hole:
        for (const Hole& h : holes)
          if (h.name == p.text) h.tokens.write(out);
        break;
    }
  }
}

TokenStream Template::expand(SpanId span, std::initializer_list<Hole> holes) const {
  TokenStream out;
  expand_into(out, span, holes);
  return out;
}

TokenStream quote(std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes) {
  return Template(tmpl).expand(span, holes);
}

}  // namespace kelvo
