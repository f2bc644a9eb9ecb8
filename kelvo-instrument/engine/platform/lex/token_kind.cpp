#include "platform/lex/token_kind.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelvo {
namespace {

// An open-addressing hash table of the keywords: every identifier the lexer
// makes is looked up, and the common case (not a keyword) ends at an empty slot.
constexpr std::size_t kSlots = 256;

// First and middle characters and the length tell the keywords apart without a collision today;
// a new keyword that collides costs a probe, not a wrong answer.
constexpr std::size_t slot_of(std::string_view t) {
  return ((static_cast<unsigned char>(t[0]) * 5u) ^ (static_cast<unsigned char>(t[t.size() / 2]) * 13u) ^ t.size()) %
         kSlots;
}

constexpr std::size_t kLongest = [] {
  std::size_t n = 0;
  for (const vocab::KwEntry& e : vocab::kKeywords) n = std::max(n, e.text.size());
  return n;
}();

constexpr std::array<Kw, kSlots> kTable = [] {
  std::array<Kw, kSlots> a{};
  for (std::size_t k = 1; k < std::size(vocab::kKeywords); ++k) {
    std::size_t i = slot_of(vocab::kKeywords[k].text);
    while (a[i] != Kw::None) i = (i + 1) % kSlots;
    a[i] = static_cast<Kw>(k);
  }
  return a;
}();
static_assert(std::size(vocab::kKeywords) < kSlots / 2, "keep the keyword table sparse");

}  // namespace

Kw keyword_of(std::string_view text) {
  if (text.empty() || text.size() > kLongest) return Kw::None;
  for (std::size_t i = slot_of(text);; i = (i + 1) % kSlots) {
    const Kw k = kTable[i];
    if (k == Kw::None) return k;
    // Lengths first, then the bytes: no string_view comparison call per probe in a debug build.
    const std::string_view s = vocab::kKeywords[static_cast<std::size_t>(k)].text;
    if (s.size() == text.size() && std::memcmp(s.data(), text.data(), s.size()) == 0) return k;
  }
}

}  // namespace kelvo
