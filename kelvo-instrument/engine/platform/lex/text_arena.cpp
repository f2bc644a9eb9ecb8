#include "platform/lex/text_arena.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <version>

namespace kelvo {
namespace {

constexpr std::size_t kFirstChunk = 512;
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;

std::size_t stored_size(std::string_view text) { return sizeof(std::uint32_t) + text.size(); }

void store(char* at, std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  std::memcpy(at, &n, sizeof n);
  if (!text.empty()) std::memcpy(at + sizeof n, text.data(), text.size());
}

// A chunk is written before it is read: where the library can, it is not zeroed first (which, in
// an unoptimised build, is a loop over every byte of every stream's first chunk).
std::unique_ptr<char[]> new_chunk(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<char[]>(size);
#else
  return std::make_unique<char[]>(size);
#endif
}

}  // namespace

TextArena::TextArena(TextArena&& o) noexcept
    : chunks_(std::move(o.chunks_)),
      next_(std::exchange(o.next_, nullptr)),
      left_(std::exchange(o.left_, 0)),
      chunk_size_(std::exchange(o.chunk_size_, 0)) {}

TextArena& TextArena::operator=(TextArena&& o) noexcept {
  chunks_ = std::move(o.chunks_);
  next_ = std::exchange(o.next_, nullptr);
  left_ = std::exchange(o.left_, 0);
  chunk_size_ = std::exchange(o.chunk_size_, 0);
  return *this;
}

const char* TextArena::add(std::string_view text) {
  const std::size_t need = stored_size(text);
  if (need > left_) {
    chunk_size_ = chunk_size_ == 0 ? kFirstChunk : std::min(chunk_size_ * 2, kMaxChunk);
    std::size_t size = std::max(chunk_size_, need);
    chunks_.push_back(new_chunk(size));
    next_ = chunks_.back().get();
    left_ = size;
  }
  char* at = next_;
  store(at, text);
  next_ += need;
  left_ -= need;
  return at;
}

std::string_view TextArena::read(const char* stored) {
  std::uint32_t n = 0;
  std::memcpy(&n, stored, sizeof n);
  return {stored + sizeof n, n};
}

}  // namespace kelvo
