/*
 * Packs texts back to back into chunks, each as a four-byte length and then its bytes, so that one
 * pointer is enough to read a text back.
 */
#include "platform/lex/text_arena.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvo {
namespace {

constexpr std::size_t kFirstChunk = 512;
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;

std::size_t stored_size(std::string_view text) { return sizeof(std::uint32_t) + text.size(); }

void store(char* at, std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  // Copied bytewise because entries are not padded, so the length may be unaligned.
  std::memcpy(at, &n, sizeof n);
  if (!text.empty()) std::memcpy(at + sizeof n, text.data(), text.size());
}

}  // namespace

// Clearing `next_` and `left_` keeps the moved-from arena from writing into a chunk it no longer
// owns.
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
    // Sizes run 512, 1024, 2048 and so on to 1 MiB; a larger entry gets a chunk of exactly its
    // size. The old chunk's remaining space stays unused.
    chunk_size_ = chunk_size_ == 0 ? kFirstChunk : std::min(chunk_size_ * 2, kMaxChunk);
    std::size_t size = std::max(chunk_size_, need);
    // Zeroed by one memset, the only cost of holding chunks without <memory> in the header.
    chunks_.emplace_back(size);
    next_ = chunks_.back().data();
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
