#include "src/expand/quote.hpp"

namespace kelvo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_'; }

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
    out.append_range(*tokens_, begin_, end_);
  else if (token_)
    out.push(*token_);
  else
    quoted_->tmpl.expand_into(out, quoted_->span, quoted_->holes);
}

std::size_t Splice::size_bound() const {
  if (tokens_) return end_ - begin_;
  if (token_) return 1;
  return quoted_->tmpl.size_bound(quoted_->holes);
}

Template::Template(std::string_view text) : text_(text) {
  // Lexed first into one piece per token, hole and delimiter, every token (delimiters too) in tokens_.
  std::vector<Piece> lexed;
  auto piece = [&](PieceKind kind, std::size_t at, std::size_t size, Delim delim = Delim::None) {
    lexed.push_back({kind, delim, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(size)});
  };
  auto token = [&] { piece(PieceKind::Run, tokens_.size() - 1, 1); };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (is_space(c)) {
      ++i;
    } else if (is_word_char(c)) {
      std::size_t j = i;
      while (j < n && is_word_char(text[j])) ++j;
      // A word is an identifier; one that starts with a digit is a number, as `0` or `1u8`.
      if (is_digit(c))
        tokens_.literal(text.substr(i, j - i), kCallSite);
      else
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
      piece(PieceKind::Open, tokens_.size(), 1, delim_of(c));
      tokens_.open(delim_of(c), kCallSite);
      ++i;
    } else if (is_delim(c)) {
      piece(PieceKind::Close, tokens_.size(), 1);
      tokens_.close(kCallSite);
      ++i;
    } else {
      bool joint = i + 1 < n && is_template_punct(text[i + 1]);
      tokens_.punct(c, joint ? Spacing::Joint : Spacing::Alone, kCallSite);
      token();
      ++i;
    }
  }
  tokens_.tell_plain_words();
  // A group with no hole inside is tokens as they are, partner offsets included: its delimiters
  // join the runs around them. Only a group around a hole opens and closes in the output.
  std::vector<std::size_t> open_groups;  // indices in `lexed` of the groups not closed yet
  std::vector<bool> holed(lexed.size(), false);
  for (std::size_t k = 0; k < lexed.size(); ++k) {
    if (lexed[k].kind == PieceKind::Open) {
      open_groups.push_back(k);
    } else if (lexed[k].kind == PieceKind::Hole) {
      for (std::size_t g : open_groups) holed[g] = true;
    } else if (lexed[k].kind == PieceKind::Close && !open_groups.empty()) {
      const std::size_t g = open_groups.back();
      open_groups.pop_back();
      if (!holed[g]) lexed[g].kind = lexed[k].kind = PieceKind::Run;
    }
  }
  // Runs next to each other are next to each other in tokens_ (holes are not there): one run.
  for (const Piece& p : lexed) {
    if (p.kind == PieceKind::Run && !pieces_.empty() && pieces_.back().kind == PieceKind::Run)
      pieces_.back().size += p.size;
    else
      pieces_.push_back(p);
  }
}

void Template::expand_into(TokenStream& out, SpanId span, std::initializer_list<Hole> holes) const {
  for (const Piece& p : pieces_) {
    switch (p.kind) {
      case PieceKind::Run: out.append_respanned(tokens_, p.at, p.at + p.size, span); break;
      case PieceKind::Open: out.open(p.delim, span); break;
      case PieceKind::Close: out.close(span); break;
      case PieceKind::Hole: {
        const std::string_view name = text(p);
        for (const Hole& h : holes)
          if (same_text(h.name, name)) h.tokens.write(out);
        break;
      }
    }
  }
}

std::size_t Template::size_bound(std::initializer_list<Hole> holes) const {
  std::size_t n = tokens_.size();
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
