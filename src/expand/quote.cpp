/*
 * Turns template text into tokens in one left-to-right scan. The first character of each piece
 * picks a branch, which appends to the caller's stream and moves the index past what it used.
 * quote runs the same scan into a fresh stream, while quote_into adds to what is already there.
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

// Punctuation as the compiler's lexer sees it; `$` and `"` open holes and literals here.
bool is_punct_char(char c) { return !is_space(c) && !is_delim(c) && !is_word_char(c) && c != '$' && c != '"'; }

Delim delim_of(char c) {
  switch (c) {
    case '(': case ')': return Delim::Paren;
    case '[': case ']': return Delim::Bracket;
    default: return Delim::Brace;
  }
}

}  // namespace

void quote_into(TokenStream& out, std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes) {
  std::size_t i = 0;
  const std::size_t n = tmpl.size();
  while (i < n) {
    char c = tmpl[i];
    if (is_space(c)) {
      ++i;
    } else if (is_word_char(c)) {
      std::size_t j = i;
      while (j < n && is_word_char(tmpl[j])) ++j;
      out.ident(tmpl.substr(i, j - i), span);
      i = j;
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < n && is_word_char(tmpl[j])) ++j;
      // For `$args)` at index 0, j stops at 5, so the name is the 4 characters from index 1.
      std::string_view name = tmpl.substr(i + 1, j - i - 1);
      // The loop does not stop at a match: two holes of one name are both spliced, in list order.
      for (const Hole& h : holes)
        if (h.name == name) out.append(h.tokens);
      i = j;
    } else if (c == '"') {
      std::size_t j = tmpl.find('"', i + 1);
      // An unclosed quote takes the rest of the template as its literal.
      j = j == std::string_view::npos ? n : j + 1;
      out.literal(tmpl.substr(i, j - i), span);
      i = j;
    } else if (c == '(' || c == '[' || c == '{') {
      out.open(delim_of(c), span);
      ++i;
    } else if (is_delim(c)) {
      out.close(span);
      ++i;
    } else {
      // In `::k` the first colon is Joint and the second Alone; a `$` or `"` next also gives
      // Alone.
      bool joint = i + 1 < n && is_punct_char(tmpl[i + 1]);
      out.punct(c, joint ? Spacing::Joint : Spacing::Alone, span);
      ++i;
    }
  }
}

TokenStream quote(std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes) {
  TokenStream out;
  quote_into(out, tmpl, span, holes);
  return out;
}

}  // namespace kelvo
