#include "platform/lex/token.hpp"

#include <cassert>
#include <cstring>

namespace kelvo {

Token Token::inline_ident(std::string_view text, SpanId span, bool raw) {
  Token t;
  t.kind = TokKind::Ident;
  t.span = span;
  t.set_word(text, raw);
  t.set_text(text);
  return t;
}

void Token::set_text(std::string_view text) {
  if (text.size() > kInline) {
    assert(kw != Kw::None);
    len_ = kInVocab;
    return;
  }
  len_ = static_cast<std::uint8_t>(text.size());
  if (!text.empty()) std::memcpy(payload_, text.data(), text.size());
}

Token Token::punct(char c, Spacing spacing, SpanId span) {
  Token t;
  t.kind = TokKind::Punct;
  if (spacing == Spacing::Joint) t.flags_ |= kJoint;
  t.span = span;
  t.len_ = 1;
  t.payload_[0] = static_cast<unsigned char>(c);
  return t;
}

Token Token::open(Delim d, SpanId span) {
  Token t;
  t.kind = TokKind::Open;
  t.flags_ = static_cast<std::uint8_t>(d);
  t.span = span;
  return t;
}

Token Token::close(Delim d, SpanId span) {
  Token t = open(d, span);
  t.kind = TokKind::Close;
  return t;
}

Token Token::ref(std::uint32_t index, SpanId span) {
  Token t;
  t.kind = TokKind::Ref;
  t.span = span;
  t.set_partner(index);
  return t;
}

TokenStream::TokenStream(const TokenStream& o) : toks_(o.toks_), open_stack_(o.open_stack_) { own_texts(0); }

TokenStream& TokenStream::operator=(const TokenStream& o) {
  if (this != &o) *this = TokenStream(o);
  return *this;
}

void TokenStream::text_token(TokKind kind, std::string_view text, SpanId span, bool raw) {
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
  // Room for the usual nesting at once, not by doubling from one level as groups nest.
  constexpr std::size_t kUsualDepth = 16;
  if (open_stack_.capacity() == 0) open_stack_.reserve(kUsualDepth);
  open_stack_.push_back(static_cast<std::uint32_t>(toks_.size()));
  grow().push_back(Token::open(d, span));
}

void TokenStream::unlisted(SpanId span) {
  Token t;
  t.kind = TokKind::Unlisted;
  t.span = span;
  grow().push_back(t);
}

void TokenStream::close(SpanId span) {
  assert(!open_stack_.empty());
  if (open_stack_.empty()) return;  // unbalanced use; keep the stream well-formed
  std::uint32_t o = open_stack_.back();
  open_stack_.pop_back();
  Token t = Token::close(toks_[o].delim(), span);
  auto off = static_cast<std::uint32_t>(toks_.size() - o);
  t.set_partner(off);
  toks_[o].set_partner(off);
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

void TokenStream::own_texts(std::size_t from) {
  for (std::size_t i = from; i < toks_.size(); ++i)
    if (!toks_[i].self_contained()) toks_[i].set_arena_text(texts_.add(toks_[i].text()));
}

std::string escape_string_contents(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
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
