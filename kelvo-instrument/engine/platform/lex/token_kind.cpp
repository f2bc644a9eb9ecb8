#include "platform/lex/token_kind.hpp"

#include <algorithm>
#include <array>

namespace kelvo {
namespace {

struct Entry {
  std::string_view text;
  Kw kw;
};

constexpr std::size_t kCount = std::size(vocab::kKeywords) - 1;

// The table sorted by spelling, for binary search.
constexpr std::array<Entry, kCount> kSorted = [] {
  std::array<Entry, kCount> a{};
  for (std::size_t i = 0; i < kCount; ++i) a[i] = {vocab::kKeywords[i + 1].text, static_cast<Kw>(i + 1)};
  std::sort(a.begin(), a.end(), [](const Entry& x, const Entry& y) { return x.text < y.text; });
  return a;
}();

constexpr std::size_t kLongest = [] {
  std::size_t n = 0;
  for (const Entry& e : kSorted) n = std::max(n, e.text.size());
  return n;
}();

// The first characters of keywords: most identifiers fail this test or the length test.
constexpr std::array<bool, 128> kFirst = [] {
  std::array<bool, 128> a{};
  for (const Entry& e : kSorted) a[static_cast<unsigned char>(e.text[0])] = true;
  return a;
}();

}  // namespace

Kw keyword_of(std::string_view text) {
  if (text.empty() || text.size() > kLongest) return Kw::None;
  auto first = static_cast<unsigned char>(text[0]);
  if (first >= kFirst.size() || !kFirst[first]) return Kw::None;
  auto it = std::lower_bound(kSorted.begin(), kSorted.end(), text,
                             [](const Entry& e, std::string_view t) { return e.text < t; });
  return it != kSorted.end() && it->text == text ? it->kw : Kw::None;
}

}  // namespace kelvo
