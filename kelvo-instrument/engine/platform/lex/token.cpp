#include "platform/lex/token.hpp"

#include <cassert>
#include <cstring>

namespace kelvo {
namespace {

// For each byte: bit 1 when it may start a plain ASCII identifier, bit 2 when
// it may continue one. A lookup per character, not a chain of ranges.
struct WordBytes {
  std::uint8_t bits[256];
};
constexpr WordBytes kWordBytes = [] {
  WordBytes t{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    t.bits[c] = static_cast<std::uint8_t>((letter ? 1 : 0) | (letter || (c >= '0' && c <= '9') ? 2 : 0));
  }
  return t;
}();

}  // namespace

// A plain loop: the macro crate builds the engine unoptimised, where an algorithm's lambda is a call
// per character.
bool is_plain_ascii_word(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  if (n == 0 || (kWordBytes.bits[p[0]] & 1) == 0) return false;
  for (std::size_t i = 1; i < n; ++i)
    if ((kWordBytes.bits[p[i]] & 2) == 0) return false;
  return true;
}

Token Token::inline_ident(std::string_view text, SpanId span, bool raw) {
  Token t;
  t.kind = TokKind::Ident;
  t.span = span;
  t.set_word(text, raw);
  t.set_text(text);
  return t;
}

Token Token::ref(std::uint32_t index, SpanId span) {
  Token t;
  t.kind = TokKind::Ref;
  t.span = span;
  t.set_partner(index);
  return t;
}

TokenStream::TokenStream(const TokenStream& o) : toks_(o.toks_), innermost_(o.innermost_) { own_texts(0); }

TokenStream& TokenStream::operator=(const TokenStream& o) {
  if (this != &o) *this = TokenStream(o);
  return *this;
}

inline void TokenStream::text_token(TokKind kind, std::string_view text, SpanId span, bool raw) {
  Token t;
  t.kind = kind;
  t.span = span;
  if (kind == TokKind::Ident) t.set_word(text, raw);
  if (Token::fits(text, t.kw)) t.set_text(text);
  else t.set_arena_text(texts_.add(text));
  grow().push_back(std::move(t));
}

void TokenStream::ident(std::string_view text, SpanId span, bool raw) { text_token(TokKind::Ident, text, span, raw); }

void TokenStream::punct(char c, Spacing spacing, SpanId span) { grow().push_back(Token::punct(c, spacing, span)); }

void TokenStream::puncts(Op op, SpanId span) {
  std::string_view chars = spelling(op);
  for (std::size_t i = 0; i < chars.size(); ++i)
    punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void TokenStream::literal(std::string_view text, SpanId span) { text_token(TokKind::Literal, text, span, false); }

void TokenStream::string_literal(std::string_view value, SpanId span) {
  std::string text;
  text.reserve(value.size() + 2);
  text += '"';
  text += escape_string_contents(value);
  text += '"';
  literal(text, span);
}

void TokenStream::open(Delim d, SpanId span) {
  Token t = Token::open(d, span);
  t.set_enclosing(innermost_.index);
  innermost_.index = static_cast<std::uint32_t>(toks_.size());
  grow().push_back(t);
}

void TokenStream::unlisted(SpanId span) {
  Token t;
  t.kind = TokKind::Unlisted;
  t.span = span;
  grow().push_back(t);
}

void TokenStream::close(SpanId span) {
  assert(!balanced());
  if (balanced()) return;  // unbalanced use; keep the stream well-formed
  const std::uint32_t o = innermost_.index;
  Token& open = toks_[o];
  innermost_.index = open.enclosing();
  open.set_enclosing(0);
  Token t = Token::close(open.delim(), span);
  auto off = static_cast<std::uint32_t>(toks_.size() - o);
  t.set_partner(off);
  open.set_partner(off);
  grow().push_back(std::move(t));
}

void TokenStream::group(Delim d, SpanId span, const TokenStream& inner) {
  open(d, span);
  append(inner);
  close(span);
}

void TokenStream::push(const Token& t) {
  switch (t.kind) {
    case TokKind::Open: open(t.delim(), t.span); break;
    case TokKind::Close: close(t.span); break;
    default: push(Token(t)); break;
  }
}

void TokenStream::push(Token&& t) {
  if (t.is_open() || t.is_close()) return push(static_cast<const Token&>(t));
  // One token, the commonest push (a template's): its text owned before it is stored, with no loop.
  if (!t.self_contained()) t.set_arena_text(texts_.add(t.text()));
  grow().push_back(std::move(t));
}

void TokenStream::append(const TokenStream& other) { append_range(other, 0, other.size()); }

void TokenStream::append_range(const TokenStream& other, std::size_t begin, std::size_t end) {
  if (!other.is_input()) return append_copy(other, begin, end);
  std::vector<Token>& toks = grow();
  // Room for all the references at once (doubling, so that appends in a row stay linear): the
  // trees are counted first, a step each, rather than the vector growing several times.
  const std::size_t trees = other.trees_in(begin, end);
  if (toks.capacity() - toks.size() < trees) {
    const std::size_t want = toks.size() + trees, doubled = 2 * toks.capacity();
    toks.reserve(want > doubled ? want : doubled);
  }
  for (std::size_t i = begin; i < end; i = other.tree_end(i)) {
    assert(!other[i].is_close());
    toks.push_back(Token::ref(other.base_.index + static_cast<std::uint32_t>(i), other[i].span));
  }
}

void TokenStream::append_copy(const TokenStream& other, std::size_t begin, std::size_t end) {
  // Partner offsets are relative, so a balanced range copies as it is.
  std::size_t from = toks_.size();
  grow().insert(toks_.end(), other.toks_.begin() + static_cast<std::ptrdiff_t>(begin),
                other.toks_.begin() + static_cast<std::ptrdiff_t>(end));
  if (&other != this) own_texts(from);
}

void TokenStream::append_respanned(const TokenStream& other, std::size_t begin, std::size_t end, SpanId span) {
  const std::size_t from = toks_.size();
  grow().insert(toks_.end(), other.toks_.begin() + static_cast<std::ptrdiff_t>(begin),
                other.toks_.begin() + static_cast<std::ptrdiff_t>(end));
  // One pass over the copies, by pointer: at -Og each vector access would be a call.
  Token* const last = toks_.data() + toks_.size();
  for (Token* t = toks_.data() + from; t != last; ++t) {
    t->span = span;
    own_text(*t);
  }
}

void TokenStream::append_cut(const TokenStream& other, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end;) {
    std::size_t whole = i;  // the run of whole trees from i
    while (whole < end && !other[whole].is_close() && other.tree_end(whole) <= end) whole = other.tree_end(whole);
    if (whole > i) {
      append_range(other, i, whole);
      i = whole;
    } else {
      push(other[i++]);
    }
  }
}

void TokenStream::tell_plain_words() {
  for (Token& t : toks_)
    if (t.is_ident() && !t.raw() && t.kw == Kw::None && is_plain_ascii_word(t.text())) t.flags_ |= Token::kPlainWord;
}

void TokenStream::own_texts(std::size_t from) {
  // By pointer: at -Og each vector access would be a call.
  Token* const last = toks_.data() + toks_.size();
  for (Token* t = toks_.data() + from; t != last; ++t) own_text(*t);
}

std::string escape_string_contents(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the control character
  // test below.
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // Two hex digits, high half first: byte 0x1b becomes `\x1b`.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);  // UTF-8 passes through unchanged
        }
    }
  }
  return out;
}

}  // namespace kelvo
