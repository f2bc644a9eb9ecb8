#include "tools/source_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <istream>

#include "platform/lex/lexer.hpp"

namespace kelvo::tools {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

std::string size_text(std::uint64_t n) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  if (n >= kGiB && n % kGiB == 0) return std::to_string(n / kGiB) + " GiB";
  return std::to_string(n) + " bytes";
}

ReadError unreadable() { return {"cannot read the file"}; }
ReadError too_large(std::uint64_t limit) { return {"input larger than " + size_text(limit)}; }

// The end of the run of ASCII bytes other than NUL from `p`: most source is nothing else, so
// it is skipped eight bytes at a time.
std::size_t plain_ascii_end(const char* s, std::size_t p, std::size_t end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  for (; p + 8 <= end; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, s + p, 8);
    if (((w - kOnes) | w) & kHighs) break;  // a zero byte, or one with its high bit set
  }
  while (p < end && static_cast<unsigned char>(s[p] - 1) < 0x7F) ++p;
  return p;
}

// Collects the chunks of one input and watches them for the signs that it cannot be source.
class Collector {
 public:
  enum class Verdict { More, Decided, TooLarge };

  explicit Collector(std::uint64_t limit) : limit_(limit) {}
  void reserve(std::uint64_t n) { text_.reserve(static_cast<std::size_t>(std::min(n, limit_))); }
  Verdict add(const char* data, std::size_t n);
  std::string take() && { return std::move(text_); }

 private:
  Verdict cut(std::size_t p) {
    text_.resize(p + 1);
    return Verdict::Decided;
  }
  bool nul_decides(std::size_t p);
  Position position_of(std::size_t p);

  std::uint64_t limit_;
  std::string text_;
  // UTF-8, as the lexer decodes it: continuation bytes still expected and the range the next
  // one must lie in (narrower after E0, ED, F0 and F4: no overlong forms, no surrogates, nothing
  // past U+10FFFF).
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  // Lines counted up to `counted_`, for the position of a NUL; found when one is looked at.
  std::uint32_t line_ = 1;
  std::size_t line_start_ = 0, counted_ = 0;
  // NULs before this offset are not looked at: each look lexes the text so far, so they are
  // spaced out to keep the work linear.
  std::size_t next_nul_check_ = 0;
};

Collector::Verdict Collector::add(const char* data, std::size_t n) {
  if (n > limit_ - text_.size()) return Verdict::TooLarge;
  // Grown by doubling, but never past the limit.
  if (text_.size() + n > text_.capacity())
    reserve(std::max<std::uint64_t>(2 * std::uint64_t{text_.capacity()}, text_.size() + n));
  std::size_t p = text_.size();
  text_.append(data, n);
  const std::size_t end = text_.size();
  const char* s = text_.data();
  while (p < end) {
    if (need_ == 0) {
      p = plain_ascii_end(s, p, end);
      if (p == end) break;
    }
    auto b = static_cast<unsigned char>(s[p]);
    if (need_ > 0) {
      if (b < lo_ || b > hi_) return cut(p);
      --need_;
      lo_ = 0x80, hi_ = 0xBF;
    } else if (b == 0) {
      if (p >= next_nul_check_ && nul_decides(p)) return cut(p);
    } else if (b >= 0xC2 && b <= 0xDF) {
      need_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need_ = 2;
      lo_ = b == 0xE0 ? 0xA0 : 0x80;
      hi_ = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need_ = 3;
      lo_ = b == 0xF0 ? 0x90 : 0x80;
      hi_ = b == 0xF4 ? 0x8F : 0xBF;
    } else {
      return cut(p);
    }
    ++p;
  }
  return Verdict::More;
}

// A NUL is legal in a literal or a comment; where the lexer stops at it, nothing after it can
// make the text lex.
bool Collector::nul_decides(std::size_t p) {
  next_nul_check_ = std::max(2 * p, p + kChunk);
  LexResult r = lex(std::string_view(text_).substr(0, p + 1));
  const auto* e = std::get_if<LexError>(&r);
  return e && e->at == position_of(p);
}

// Counted in characters from the line's start, as the lexer does; a byte-order mark is none.
Position Collector::position_of(std::size_t p) {
  for (; counted_ < p; ++counted_) {
    if (text_[counted_] == '\n') ++line_, line_start_ = counted_ + 1;
  }
  std::uint32_t col = 1;
  for (std::size_t k = line_start_; k < p; ++k)
    if ((static_cast<unsigned char>(text_[k]) & 0xC0) != 0x80) ++col;
  if (line_ == 1 && std::string_view(text_).substr(0, 3) == "\xEF\xBB\xBF") --col;
  return Position{line_, col};
}

// Feeds `collector` the chunks that `read(buffer, size)` returns (0 at the end, -1 on failure).
template <class Read>
std::variant<std::string, ReadError> drain(Collector& collector, std::uint64_t limit, Read read) {
  char buffer[kChunk];
  for (;;) {
    long n = read(buffer, sizeof buffer);
    if (n < 0) return unreadable();
    if (n == 0) break;
    switch (collector.add(buffer, static_cast<std::size_t>(n))) {
      case Collector::Verdict::More: break;
      case Collector::Verdict::Decided: return std::move(collector).take();
      case Collector::Verdict::TooLarge: return too_large(limit);
    }
  }
  return std::move(collector).take();
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::variant<std::string, ReadError> read_source(const std::string& path, std::istream& in, std::uint64_t limit) {
  Collector collector(limit);
  if (path == "-") {
    try {
      return drain(collector, limit, [&in](char* buffer, std::size_t size) -> long {
        in.read(buffer, static_cast<std::streamsize>(size));
        if (in.bad()) return -1;
        return static_cast<long>(in.gcount());
      });
    } catch (const std::ios_base::failure&) {  // a stream set to throw
      return unreadable();
    }
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return unreadable();
  if (S_ISREG(st.st_mode)) {
    if (static_cast<std::uint64_t>(st.st_size) > limit) return too_large(limit);
    collector.reserve(static_cast<std::uint64_t>(st.st_size));
  }
  // A directory opens, and its read fails.
  return drain(collector, limit, [&fd](char* buffer, std::size_t size) -> long {
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, size);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  });
}

}  // namespace kelvo::tools
