// The keywords of the language by edition 2021: strict and reserved ones.
// Weak keywords (`union`, `auto`, `default`, `macro_rules`, `safe`, `raw`)
// are identifiers everywhere they are not in their special position.
#include <algorithm>
#include <array>

#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {
namespace {

// Sorted, for binary search.
constexpr std::array<std::string_view, 51> kKeywords = {
    "Self",  "abstract", "as",     "async",   "await",  "become", "box",     "break",  "const",
    "continue", "crate", "do",     "dyn",     "else",   "enum",   "extern",  "false",  "final",
    "fn",    "for",      "if",     "impl",    "in",     "let",    "loop",    "macro",  "match",
    "mod",   "move",     "mut",    "override", "priv",  "pub",    "ref",     "return", "self",
    "static", "struct",  "super",  "trait",   "true",   "try",    "type",    "typeof", "unsafe",
    "unsized", "use",    "virtual", "where",  "while",  "yield"};

constexpr bool sorted() {
  for (std::size_t i = 1; i < kKeywords.size(); ++i)
    if (!(kKeywords[i - 1] < kKeywords[i])) return false;
  return true;
}
static_assert(sorted(), "keep the keyword table sorted");

}  // namespace

bool is_keyword(std::string_view text) {
  // Most identifiers fail the cheap tests: keywords are 2 to 8 letters, the first a lowercase one or `S`.
  if (text.size() < 2 || text.size() > 8 || !((text[0] >= 'a' && text[0] <= 'y') || text[0] == 'S')) return false;
  return std::binary_search(kKeywords.begin(), kKeywords.end(), text);
}

}  // namespace kelvo::syntax
