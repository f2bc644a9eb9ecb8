// The token model: what the compiler hands a procedural macro, flattened.
//
// A token stream is one vector. A delimited group is an `Open` entry, the
// group's contents, and a `Close` entry; the two delimiter entries know each
// other's offset, so skipping a whole group or copying one is O(1) to find.
// Spans are small integers: `kCallSite` is the invocation's call site, any
// other value names one input token (the bridge and the expander keep the
// table that maps it to a real compiler span or a line and column).
//
// An output stream may also hold references to the call's input: a `Ref`
// entry stands for one whole input token tree, unchanged, named by its index
// in the input (counted over the arguments, then the item). Only a stream
// marked as the call's input gives them out, when a range of it is appended;
// `input_ref.hpp` resolves them back into tokens.
//
// The call's input may hold an `Unlisted` entry: alone in a brace group, it
// stands for that group's contents, which the shim sent as one record instead
// of token by token (a function body the engine hands back whole). It reads as
// no token; appended from the input, it goes out as a reference like any tree.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/text_arena.hpp"
#include "platform/lex/token_kind.hpp"

namespace kelvo {

using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class Delim : std::uint8_t { Paren, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class TokKind : std::uint8_t { Ident, Punct, Literal, Open, Close, Ref, Unlisted };

#ifdef KELVO_COUNT_COPIES
// Benchmark builds only (never the engine the macro crate links): counts, on
// this thread, the copies of tokens, all of them and those of the call's input
// (the tokens of a stream when it was marked as the input, and their copies),
// so that a benchmark can tell how often an input token is copied on its way
// through a call. A base of the token; it makes the token bigger.
struct InputTokenCopies {
  static std::size_t& all() {
    thread_local std::size_t n = 0;
    return n;
  }
  static std::size_t& of_input() {
    thread_local std::size_t n = 0;
    return n;
  }
  bool from_input = false;

  InputTokenCopies() = default;
  InputTokenCopies(const InputTokenCopies& o) : from_input(o.from_input) { note(); }
  InputTokenCopies(InputTokenCopies&&) = default;
  InputTokenCopies& operator=(const InputTokenCopies& o) {
    from_input = o.from_input;
    note();
    return *this;
  }
  InputTokenCopies& operator=(InputTokenCopies&&) = default;

 private:
  void note() const {
    ++all();
    if (from_input) ++of_input();
  }
};
#define KELVO_TOKEN_BASE : InputTokenCopies
#else
#define KELVO_TOKEN_BASE
#endif

// A token is 16 bytes: its kind, keyword code, flags and span, and an 8-byte
// payload that holds the text (up to 8 bytes in place), the partner offset of
// an Open or Close, the input index of a Ref, or a pointer to text in its
// stream's arena. The payload has room for two 32-bit numbers.
//
// Who owns a token's text: a text of up to 8 bytes (every punctuation
// character, most identifiers) lives in the token itself; a keyword longer than
// that is its vocabulary spelling; any other text lives in the `TextArena` of
// the `TokenStream` that holds the token. A token read out of a stream is
// therefore valid as long as that stream (like a `std::string_view`); a stream
// that receives a token (`push`, `append`, a copy) writes the text into its
// own arena, so no stream depends on another.
struct Token KELVO_TOKEN_BASE {
  static constexpr std::size_t kInline = 8;

  TokKind kind = TokKind::Punct;
  Kw kw = Kw::None;  // Ident only: the keyword it is, set when it is made

 private:
  std::uint8_t flags_ = kDelimMask;  // the delimiter (Open, Close), joint (Punct), raw (Ident)
  std::uint8_t len_ = 0;             // the length of text in place, or kInArena, kInVocab

 public:
  SpanId span = kCallSite;  // Open: the group's span; Close: the closing delimiter's; Ref: its tree's

  Delim delim() const { return static_cast<Delim>(flags_ & kDelimMask); }      // Open and Close
  Spacing spacing() const { return (flags_ & kJoint) ? Spacing::Joint : Spacing::Alone; }  // Punct
  bool raw() const { return (flags_ & kRaw) != 0; }  // Ident: written as r#text
  // Ident: known to be a plain ASCII word (a letter or `_`, then letters, digits and `_`), as
  // TokenStream::tell_plain_words tells; false says nothing.
  bool known_plain_word() const { return (flags_ & kPlainWord) != 0; }
  // Punct: its one character.
  char punct_char() const { return static_cast<char>(payload_[0]); }
  // Open: offset forward to its Close; Close: offset back to its Open; Ref: the input index of
  // its tree's first token.
  std::uint32_t partner() const {
    std::uint32_t p;
    std::memcpy(&p, payload_, sizeof p);
    return p;
  }
  // Ident (without r#), Punct (one character), Literal (source text); empty for a delimiter.
  // A short text is a view into the token itself: keep the token while the view is used.
  std::string_view text() const {
    if (len_ <= kInline) return {reinterpret_cast<const char*>(payload_), len_};
    if (len_ == kInVocab) return spelling(kw);
    return TextArena::read(arena_text());
  }

  // Whether the text is in the token or the vocabulary: such a token depends on no stream.
  bool self_contained() const { return len_ != kInArena; }

  bool is_ident() const { return kind == TokKind::Ident; }
  bool is_punct() const { return kind == TokKind::Punct; }
  bool is_literal() const { return kind == TokKind::Literal; }
  bool is_open() const { return kind == TokKind::Open; }
  bool is_close() const { return kind == TokKind::Close; }
  bool is_ref() const { return kind == TokKind::Ref; }
  bool is_unlisted() const { return kind == TokKind::Unlisted; }
  bool is_punct(char c) const { return kind == TokKind::Punct && static_cast<char>(payload_[0]) == c; }
  // The keyword `k`; keywords are identifiers here, as in the compiler, and a raw identifier is never one.
  bool is(Kw k) const { return kw == k; }
  bool is_open(Delim d) const { return kind == TokKind::Open && delim() == d; }
  // The same token but perhaps for its span (and the partner offset, which follows from the stream).
  bool same_but_span(const Token& o) const {
    return kind == o.kind && (flags_ | kPlainWord) == (o.flags_ | kPlainWord) && text() == o.text();
  }

  // A token made outside any stream holds its text in place: only words short enough.
  template <std::size_t N>
  static Token ident(const char (&text)[N], SpanId span, bool raw = false) {
    static_assert(N - 1 <= kInline, "a longer identifier needs a stream's arena");
    return inline_ident(std::string_view(text, N - 1), span, raw);
  }
  // These make most tokens, the input's too: inlined, not a call each at -Og.
  [[gnu::always_inline]] static Token punct(char c, Spacing spacing, SpanId span);
  [[gnu::always_inline]] static Token open(Delim d, SpanId span);
  [[gnu::always_inline]] static Token close(Delim d, SpanId span);
  // The input token tree whose first token has input index `index` and span `span`.
  static Token ref(std::uint32_t index, SpanId span);

 private:
  friend class TokenStream;
  static constexpr std::uint8_t kDelimMask = 3, kJoint = 4, kRaw = 8, kPlainWord = 16;
  static constexpr std::uint8_t kInArena = 0xff, kInVocab = 0xfe;

  // An identifier's raw flag, or else the keyword its text spells.
  void set_word(std::string_view text, bool raw) {
    if (raw) flags_ |= kRaw;
    else kw = keyword_of(text);
  }
  // Whether an identifier or literal of `text` (the keyword `kw`, if any) needs no arena.
  static bool fits(std::string_view text, Kw kw) {
    return text.size() <= kInline || kw != Kw::None;
  }
  // Requires fits(text, the keyword it spells unless raw).
  static Token inline_ident(std::string_view text, SpanId span, bool raw);
  // Puts a text that fits in place (or leaves it to the vocabulary). Two copies of a fixed size, which
  // may overlap, in place of a call that copies a variable one.
  void set_text(std::string_view text) {
    const std::size_t n = text.size();
    if (n > kInline) {
      assert(kw != Kw::None);
      len_ = kInVocab;
      return;
    }
    len_ = static_cast<std::uint8_t>(n);
    const char* p = text.data();
    if (n >= 4) {
      std::memcpy(payload_, p, 4);
      std::memcpy(payload_ + n - 4, p + n - 4, 4);
    } else if (n > 0) {
      payload_[0] = static_cast<unsigned char>(p[0]);
      payload_[n / 2] = static_cast<unsigned char>(p[n / 2]);
      payload_[n - 1] = static_cast<unsigned char>(p[n - 1]);
    }
  }
  void set_arena_text(const char* stored) {
    len_ = kInArena;
    std::memcpy(payload_, &stored, sizeof stored);
  }
  const char* arena_text() const {
    const char* p;
    std::memcpy(&p, payload_, sizeof p);
    return p;
  }
  void set_partner(std::uint32_t p) { std::memcpy(payload_, &p, sizeof p); }
  // An Open while its group is being built: the index of the Open around it, in the payload's second
  // number (cleared when the group closes).
  std::uint32_t enclosing() const {
    std::uint32_t e;
    std::memcpy(&e, payload_ + 4, sizeof e);
    return e;
  }
  void set_enclosing(std::uint32_t e) { std::memcpy(payload_ + 4, &e, sizeof e); }

  alignas(8) unsigned char payload_[8] = {};
};

#ifndef KELVO_COUNT_COPIES
static_assert(sizeof(Token) == 16);
#endif

inline Token Token::punct(char c, Spacing spacing, SpanId span) {
  Token t;
  t.kind = TokKind::Punct;
  if (spacing == Spacing::Joint) t.flags_ |= kJoint;
  t.span = span;
  t.len_ = 1;
  t.payload_[0] = static_cast<unsigned char>(c);
  return t;
}

inline Token Token::open(Delim d, SpanId span) {
  Token t;
  t.kind = TokKind::Open;
  t.flags_ = static_cast<std::uint8_t>(d);
  t.span = span;
  return t;
}

inline Token Token::close(Delim d, SpanId span) {
  Token t = open(d, span);
  t.kind = TokKind::Close;
  return t;
}

// An ordered sequence of token trees, kept balanced: every Open has its Close.
// Build it only through the member functions, which keep the partner offsets
// and write texts into the stream's arena.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(TokenStream&&) noexcept = default;
  TokenStream& operator=(TokenStream&&) noexcept = default;
  // A copy has its own arena: its tokens' texts are copied, not shared.
  TokenStream(const TokenStream& o);
  TokenStream& operator=(const TokenStream& o);
  ~TokenStream() = default;

  // Marks this stream as the call's input, its token i having input index `base + i`: from
  // now on, appending a range of it appends references. A copy is not marked, nor is the
  // stream any more once it changes.
  void mark_input(std::uint32_t base) {
    base_.index = base;
#ifdef KELVO_COUNT_COPIES
    for (Token& t : toks_) t.from_input = true;
#endif
  }
  bool is_input() const { return base_.index != InputBase::kNone; }

  const std::vector<Token>& tokens() const { return toks_; }
  std::size_t size() const { return toks_.size(); }
  bool empty() const { return toks_.empty(); }
  const Token& operator[](std::size_t i) const { return toks_[i]; }

  // Index one past the token tree that starts at `i` (an Open skips its group).
  std::size_t tree_end(std::size_t i) const {
    return toks_[i].kind == TokKind::Open ? i + toks_[i].partner() + 1 : i + 1;
  }
  // How many token trees the balanced range [begin, end) holds: a step each.
  std::size_t trees_in(std::size_t begin, std::size_t end) const {
    std::size_t n = 0;
    for (std::size_t i = begin; i < end; i = tree_end(i)) ++n;
    return n;
  }

  void ident(std::string_view text, SpanId span, bool raw = false);
  void punct(char c, Spacing spacing, SpanId span);
  // Punctuation of several characters (`::`, `=>`): all but the last are joint.
  void puncts(Op op, SpanId span);
  void literal(std::string_view text, SpanId span);
  // A string literal whose value is `value`, written in the ordinary escaped form.
  void string_literal(std::string_view value, SpanId span);
  void open(Delim d, SpanId span);
  // Closes the innermost open group; `span` is the closing delimiter's span.
  void close(SpanId span);
  // The contents of the innermost open group, not listed (see `Unlisted` above).
  void unlisted(SpanId span);
  // Appends a group holding `inner`.
  void group(Delim d, SpanId span, const TokenStream& inner);

  // Appends one token as it is (an Open must later be matched by a Close); its
  // text is copied, so `t` may come from any stream.
  void push(const Token& t);
  void push(Token&& t);
  void append(const TokenStream& other);
  // Appends tokens [begin, end) of `other`, which must be a balanced range: from the call's
  // input, as one reference per token tree.
  void append_range(const TokenStream& other, std::size_t begin, std::size_t end);
  // The same for a range that need not be balanced: its whole token trees as by append_range,
  // the delimiters of the groups it cuts one by one (an Open must later be matched by a Close).
  void append_cut(const TokenStream& other, std::size_t begin, std::size_t end);
  // The tokens [begin, end) of `other` themselves, even from the call's input.
  void append_copy(const TokenStream& other, std::size_t begin, std::size_t end);
  // The same for a balanced range of another stream, every token given the span `span`.
  void append_respanned(const TokenStream& other, std::size_t begin, std::size_t end, SpanId span);

  // Tells each identifier whose text is a plain ASCII word so (known_plain_word): for a stream made
  // once and copied on every call, whose words are then not scanned again each time.
  void tell_plain_words();

  // Makes room for `n` tokens in all, so that appending up to that many does not reallocate.
  void reserve(std::size_t n) { toks_.reserve(n); }

  // True when every group opened has been closed.
  bool balanced() const { return innermost_.index == Innermost::kNone; }

 private:
  // The input index of token 0 while the stream is marked; not carried by a copy.
  struct InputBase {
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t index = kNone;
    InputBase() = default;
    InputBase(const InputBase&) {}
    InputBase(InputBase&& o) noexcept : index(o.index) { o.index = kNone; }
    InputBase& operator=(const InputBase&) {
      index = kNone;
      return *this;
    }
    InputBase& operator=(InputBase&& o) noexcept {
      index = o.index;
      o.index = kNone;
      return *this;
    }
  };

  // The tokens, to change: the stream is no longer the input as it was marked.
  std::vector<Token>& grow() {
    base_.index = InputBase::kNone;
    return toks_;
  }
  // Inlined into ident and literal (its only callers, in token.cpp): one call per token, not two.
  [[gnu::always_inline]] void text_token(TokKind kind, std::string_view text, SpanId span, bool raw);
  // Gives tokens [from, end) that keep text in another arena a copy in this one.
  void own_texts(std::size_t from);
  [[gnu::always_inline]] void own_text(Token& t) {
    if (t.len_ == Token::kInArena) t.set_arena_text(texts_.add(TextArena::read(t.arena_text())));
  }

  std::vector<Token> toks_;
  // The Open of the innermost group not closed yet, each linking to the one around it (enclosing): the
  // nesting without a stack to allocate. A move leaves no group open behind.
  struct Innermost {
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t index = kNone;
    Innermost() = default;
    Innermost(const Innermost&) = default;
    Innermost(Innermost&& o) noexcept : index(o.index) { o.index = kNone; }
    Innermost& operator=(const Innermost&) = default;
    Innermost& operator=(Innermost&& o) noexcept {
      index = o.index;
      o.index = kNone;
      return *this;
    }
  };
  Innermost innermost_;
  TextArena texts_;
  InputBase base_;
};

// Whether `s` is a plain ASCII identifier: a letter or `_`, then letters, digits and `_`.
bool is_plain_ascii_word(std::string_view s);

// Whether two texts are equal: the lengths first, the usual mismatch, then the bytes, all inline where
// -Og compares string views by call.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Escapes `value` as the inside of a Rust string literal (no quotes added).
std::string escape_string_contents(std::string_view value);

}  // namespace kelvo
