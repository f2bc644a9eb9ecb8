// The records of the flat token buffer (format in buffer_format.hpp), written
// and read one at a time: what the codec and its test-only twin share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/buffer_format.hpp"
#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo::bridge {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

Error malformed(std::string_view what);

// Writes into room it keeps ahead of the bytes written, so that a byte or a
// number is a store, not a trip through the vector's growth logic. The
// per-byte members are always inlined, and work on pointers of their own: the
// macro crate builds the engine unoptimised, where a call per byte (even the
// vector's size() or data()) would cost more than the byte.
class Writer {
 public:
  void reserve(std::size_t n) {
    if (b_.size() < n) resize(n);
  }
  [[gnu::always_inline]] void u8(std::uint8_t v) { *room(1) = v; }
  [[gnu::always_inline]] void u32(std::uint32_t v) { put_u32(room(4), v); }
  [[gnu::always_inline]] void bytes(std::string_view s) {
    if (!s.empty()) std::memcpy(room(s.size()), s.data(), s.size());
  }
  [[gnu::always_inline]] void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes(s);
  }
  // A text written piece by piece: its length goes at `at`, what open_text returned.
  std::size_t open_text() {
    std::size_t at = written();
    room(4);
    return at;
  }
  void close_text(std::size_t at) { put_u32(b_.data() + at, static_cast<std::uint32_t>(written() - at - 4)); }
  void header(const char (&magic)[4]) {
    for (char c : magic) u8(static_cast<std::uint8_t>(c));
    u8(kFormatVersion);
  }
  [[gnu::always_inline]] void tag(Tag t) { u8(static_cast<std::uint8_t>(t)); }
  Bytes take() {
    b_.resize(written());
    at_ = end_ = nullptr;
    return std::move(b_);
  }

 private:
  [[gnu::always_inline]] static void put_u32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }
  // `k` bytes at the end of what is written, now counted as written.
  [[gnu::always_inline]] std::uint8_t* room(std::size_t k) {
    if (static_cast<std::size_t>(end_ - at_) < k) grow(k);
    std::uint8_t* p = at_;
    at_ += k;
    return p;
  }
  std::size_t written() const { return static_cast<std::size_t>(at_ - b_.data()); }
  void grow(std::size_t k);
  // Makes the buffer `n` bytes, keeping what is written.
  void resize(std::size_t n);

  Bytes b_;                    // the bytes written, then room
  std::uint8_t* at_ = nullptr;   // the end of what is written, in b_
  std::uint8_t* end_ = nullptr;  // the end of b_
};

// Writes one token's record (a reference: to its one tree).
void write_token(Writer& w, const Token& t);

// What a read found wrong with the buffer, or null when nothing: Reader::error
// makes it an Error. A read that fails leaves the reader where it was. The
// reads are always inlined, as the writer's writes are.
using Fault = const char*;

class Reader {
 public:
  explicit Reader(ByteView b) : begin_(b.data()), p_(b.data()), end_(b.data() + b.size()) {}
  bool at_end() const { return p_ == end_; }
  [[gnu::always_inline]] std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

  Error error(std::string_view what) const {
    return malformed(std::string(what) + " at byte " + std::to_string(p_ - begin_));
  }
  [[gnu::always_inline]] Fault u8(std::uint8_t& v) {
    if (p_ == end_) return kEnd;
    v = *p_++;
    return nullptr;
  }
  [[gnu::always_inline]] Fault u32(std::uint32_t& v) {
    if (left() < 4) return kEnd;
    v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
        static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return nullptr;
  }
  // Views into the buffer, which outlives the reader: `n` bytes, or a text that gives its length.
  [[gnu::always_inline]] Fault bytes(std::size_t n, std::string_view& s) {
    if (left() < n) return n == 1 ? kEnd : "text runs past the end";
    s = std::string_view(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return nullptr;
  }
  [[gnu::always_inline]] Fault text(std::string_view& s) {
    std::uint32_t n = 0;
    if (Fault f = u32(n)) return f;
    if (Fault f = bytes(n, s)) {
      p_ -= 4;
      return f;
    }
    return nullptr;
  }
  Status header(const char (&magic)[4]) {
    if (left() < 5 || !std::equal(magic, magic + 4, p_, [](char m, std::uint8_t c) {
          return static_cast<std::uint8_t>(m) == c;
        }))
      return error("wrong magic");
    if (p_[4] != kFormatVersion) return error("unknown version");
    p_ += 5;
    return ok_status();
  }

 private:
  static constexpr Fault kEnd = "unexpected end";

  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// One record as read: a token (a Close's delimiter is not known here), a
// reference to the `count` consecutive input trees from the one starting at
// `index`, a new group (`delim` its Open's) around the contents of the input
// group whose Open is at `index`, call-site trees as `text`, or the span of the
// records that follow. Texts are views of the buffer read; `span` is set by
// whoever follows the Span records (read_record does not), but for a Span record.
struct OutputRecord {
  enum class Kind : std::uint8_t { Token, TreeRef, ContentsRef, Text, Span };
  Kind kind = Kind::Token;
  TokKind token = TokKind::Punct;    // Token: the token's kind
  Delim delim = Delim::None;         // Open, ContentsRef
  Spacing spacing = Spacing::Alone;  // Punct
  bool raw = false;                  // Ident
  std::string_view text;             // Ident, Literal, Text; Punct: its character
  std::uint32_t index = 0;
  std::uint32_t count = 0;           // TreeRef
  SpanId span = kCallSite;
};
// Appends the token of a Token record; a Close closes `out`'s innermost group.
void append_token(TokenStream& out, const OutputRecord& rec);

enum class Direction { Input, Output };

// Reads the next record into `rec`; input records are tokens only.
Fault read_record(Reader& r, Direction dir, OutputRecord& rec);

// Counts open groups so that a Close never meets an empty stack.
class Balance {
 public:
  // False for a Close that closes nothing.
  [[gnu::always_inline]] bool step(const OutputRecord& rec) {
    if (rec.token == TokKind::Open) ++depth_;
    if (rec.token != TokKind::Close) return true;
    if (depth_ == 0) return false;
    --depth_;
    return true;
  }
  bool closed() const { return depth_ == 0; }

 private:
  std::size_t depth_ = 0;
};

}  // namespace kelvo::bridge
