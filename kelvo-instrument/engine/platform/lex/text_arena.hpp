// The texts of one token stream's tokens that do not fit in a token: long
// identifiers and literals, each written once, with its length in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvo {

class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  // Chunks stay where they are, so the texts of a moved arena stay put; the
  // moved-from arena starts a new chunk when it is written again.
  TextArena(TextArena&& o) noexcept;
  TextArena& operator=(TextArena&& o) noexcept;
  ~TextArena() = default;

  // A copy of `text` that lives as long as the arena; read it back with `read`.
  const char* add(std::string_view text);
  static std::string_view read(const char* stored);

 private:
  // A chunk is made at its full size and never resized, so its bytes stay put
  // (moving a vector, as the list grows, keeps its storage).
  std::vector<std::vector<char>> chunks_;
  char* next_ = nullptr;  // free space in the last chunk
  std::size_t left_ = 0;
  std::size_t chunk_size_ = 0;  // of the last chunk; each new one doubles it, up to a cap
};

}  // namespace kelvo
