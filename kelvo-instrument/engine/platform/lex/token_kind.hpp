// The token vocabulary (table in token_kind.def): keyword codes, the
// punctuation set and the operators of several characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvo {

enum class KwClass : std::uint8_t { Strict, Strict2018, Reserved, Reserved2018, Weak };

// The keyword an identifier token is; `None` for every other identifier,
// raw identifiers included, and for tokens that are not identifiers.
enum class Kw : std::uint8_t {
  None,
#define KELVO_KEYWORD(id, text, class) id,
#include "platform/lex/token_kind.def"
};

enum class Op : std::uint8_t {
#define KELVO_OP(id, text) id,
#include "platform/lex/token_kind.def"
};

namespace vocab {

struct KwEntry {
  std::string_view text;
  KwClass cls;
};

inline constexpr KwEntry kKeywords[] = {
    {"", KwClass::Weak},
#define KELVO_KEYWORD(id, text, class) {text, KwClass::class},
#include "platform/lex/token_kind.def"
};

inline constexpr std::string_view kOps[] = {
#define KELVO_OP(id, text) text,
#include "platform/lex/token_kind.def"
};

inline constexpr char kPunctList[] = {
#define KELVO_PUNCT(c) c,
#include "platform/lex/token_kind.def"
    '\0'};
inline constexpr std::string_view kPunctChars = kPunctList;
// The same set by character code: the lexer asks it of almost every character it does not skip.
inline constexpr std::array<bool, 256> kIsPunct = [] {
  std::array<bool, 256> a{};
  for (char c : kPunctChars) a[static_cast<unsigned char>(c)] = true;
  return a;
}();

}  // namespace vocab

constexpr std::string_view spelling(Kw k) { return vocab::kKeywords[static_cast<std::size_t>(k)].text; }
constexpr std::string_view spelling(Op op) { return vocab::kOps[static_cast<std::size_t>(op)]; }

// The keyword `text` spells (as a plain identifier), or `Kw::None`.
Kw keyword_of(std::string_view text);

// Strict and reserved keywords, by edition 2021: refused where a name is expected.
constexpr bool is_keyword(Kw k) {
  return k != Kw::None && vocab::kKeywords[static_cast<std::size_t>(k)].cls != KwClass::Weak;
}

// Whether `r#` and the keyword's spelling is an identifier (every text but a few keywords).
constexpr bool has_raw_form(Kw k) {
#define KELVO_NO_RAW(id) if (k == Kw::id) return false;
#include "platform/lex/token_kind.def"
  return true;
}

// A character a punctuation token can be.
constexpr bool is_punct_char(char c) { return vocab::kIsPunct[static_cast<unsigned char>(c)]; }

}  // namespace kelvo
