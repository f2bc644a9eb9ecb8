// The records of the flat token buffer (format in buffer_format.hpp), written
// and read one at a time: what the codec and its test-only twin share.
#pragma once

#include <algorithm>
#include <cstdint>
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

class Writer {
 public:
  void u8(std::uint8_t v) { b_.push_back(v); }
  void u32(std::uint32_t v) {
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    b_.insert(b_.end(), le, le + 4);
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
  }
  void header(const char (&magic)[4]) {
    for (char c : magic) u8(static_cast<std::uint8_t>(c));
    u8(kFormatVersion);
  }
  void tag(Tag t) { u8(static_cast<std::uint8_t>(t)); }
  Bytes take() { return std::move(b_); }

 private:
  Bytes b_;
};

// Writes one token's record; output records end with the span id.
void write_token(Writer& w, const Token& t, bool with_span);

class Reader {
 public:
  explicit Reader(ByteView b) : b_(b) {}
  bool at_end() const { return pos_ == b_.size(); }

  Error error(std::string_view what) const { return malformed(std::string(what) + " at byte " + std::to_string(pos_)); }
  Result<std::uint8_t> u8() {
    if (pos_ >= b_.size()) return error("unexpected end");
    return b_[pos_++];
  }
  Result<std::uint32_t> u32() {
    if (b_.size() - pos_ < 4) return error("unexpected end");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b_[pos_++]) << (8 * i);
    return v;
  }
  // A view into the buffer, which outlives the reader.
  Result<std::string_view> text() {
    KELVO_TRY(std::uint32_t len, u32());
    if (b_.size() - pos_ < len) return error("text runs past the end");
    std::string_view s(reinterpret_cast<const char*>(b_.data() + pos_), len);
    pos_ += len;
    return s;
  }
  Status header(const char (&magic)[4]) {
    if (b_.size() < 5 || !std::equal(magic, magic + 4, b_.begin(), [](char m, std::uint8_t c) {
          return static_cast<std::uint8_t>(m) == c;
        }))
      return error("wrong magic");
    if (b_[4] != kFormatVersion) return error("unknown version");
    pos_ = 5;
    return ok_status();
  }

 private:
  ByteView b_;
  std::size_t pos_ = 0;
};

// One record as read: a token (a Close's delimiter is not known here), a
// reference to the input tree starting at `index`, a new group (`token` is its
// Open, `close_span` its Close's span) around the contents of the input group
// whose Open is at `index`, or call-site trees as `text`.
struct OutputRecord {
  enum class Kind : std::uint8_t { Token, TreeRef, ContentsRef, Text };
  Kind kind = Kind::Token;
  std::string text;
  std::uint32_t index = 0;
  Token token;
  SpanId close_span = kCallSite;
};

enum class Direction { Input, Output };

// The next record; input records are tokens only, and carry no span.
Result<OutputRecord> read_record(Reader& r, Direction dir);

// Counts open groups so that a Close never meets an empty stack.
class Balance {
 public:
  // False for a Close that closes nothing.
  bool step(const Token& t) {
    if (t.is_open()) ++depth_;
    if (!t.is_close()) return true;
    if (depth_ == 0) return false;
    --depth_;
    return true;
  }
  bool closed() const { return depth_ == 0; }

 private:
  std::size_t depth_ = 0;
};

}  // namespace kelvo::bridge
