// Values of string and integer literals, read from their source text.
#include <cstdint>

#include "platform/lex/utf8.hpp"
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {
namespace {

// Any byte with the high bit set passes, so UTF-8 letters in a suffix are accepted byte by byte
// without being decoded.
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c & 0x80); }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// A literal's suffix is empty or an identifier.
bool is_suffix(std::string_view s) {
  if (s.empty()) return true;
  if (!is_ident_start(s[0])) return false;
  for (char c : s)
    if (!is_ident_char(c)) return false;
  return true;
}

// The -1 for a non-digit lets callers test validity and value with one call.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves the escapes of a non-raw string's contents; nothing on a malformed escape.
std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;  // CRLF reads as LF
      out += c;
      continue;
    }
    // A backslash with nothing after it is malformed. The text `"\"` gets here, because
    // split_string takes its last quote as the closing one.
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '0': out += '\0'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'x': {
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
        // The first digit stops at 7, so `\x7f` is the largest value and the result stays one
        // ASCII byte.
        if (hi < 0 || hi > 7 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i + 1 >= s.size() || s[i + 1] != '{') return std::nullopt;
        std::uint32_t cp = 0;
        int digits = 0;
        std::size_t j = i + 2;
        for (; j < s.size() && s[j] != '}'; ++j) {
          // Underscores are skipped before the digit count, so `1_F600` has five digits, not six.
          if (s[j] == '_') continue;
          int d = hex_digit(s[j]);
          // Six digits at most also keep `cp` within 24 bits, so the shift by 16 cannot overflow.
          if (d < 0 || ++digits > 6) return std::nullopt;
          cp = cp * 16 + static_cast<std::uint32_t>(d);
        }
        // Rejects a missing brace, an empty `{}`, values past the last code point and surrogates,
        // which have no UTF-8 form.
        if (j >= s.size() || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        append_utf8(out, static_cast<char32_t>(cp));
        // Stops on the closing brace; the loop's own increment steps past it.
        i = j;
        break;
      }
      case '\n':
      case '\r': {
        // A line continuation: the newline and the whitespace that follows it are dropped.
        std::size_t j = i;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
        // Steps back one for the loop's increment. `j` is at least `i + 1`, since the character at
        // `i` is itself a line break.
        i = j - 1;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// The parts of a string literal: its contents between the quotes, whether it is raw.
struct StringParts {
  std::string_view contents;
  bool raw = false;
};

// Checks the shape only: quotes, hashes and suffix. Escapes are left to unescape, so `"\q"` splits
// here but has no value.
std::optional<StringParts> split_string(std::string_view text) {
  if (!text.empty() && text[0] == '"') {
    std::size_t close = text.rfind('"');
    // A close at 0 means the opening quote is the only one, so the literal is unterminated.
    if (close == 0 || !is_suffix(text.substr(close + 1))) return std::nullopt;
    return StringParts{text.substr(1, close - 1), false};
  }
  if (text.size() < 3 || text[0] != 'r') return std::nullopt;
  // Starts at 1 to skip the `r`. For `r#"x"#` the scan stops at 2, leaving one hash, the opening
  // quote at 2, the closing `"#` at 4 and the contents `x` at 3.
  std::size_t hashes = 1;
  while (hashes < text.size() && text[hashes] == '#') ++hashes;
  hashes -= 1;
  std::size_t open = hashes + 1;
  if (open >= text.size() || text[open] != '"') return std::nullopt;
  // The closing quote is the last `"` followed by as many `#`.
  std::string closing(hashes + 1, '#');
  closing[0] = '"';
  std::size_t close = text.rfind(closing);
  // In `r"x` the search finds the opening quote again, so a close that is not past `open` means
  // unterminated.
  if (close == std::string_view::npos || close <= open) return std::nullopt;
  if (!is_suffix(text.substr(close + closing.size()))) return std::nullopt;
  return StringParts{text.substr(open + 1, close - open - 1), true};
}

// An integer literal read: its value, and whether that overflowed 64 bits.
struct IntScan {
  std::uint64_t value = 0;
  bool overflow = false;
};

std::optional<IntScan> scan_integer(std::string_view text) {
  if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return std::nullopt;
  unsigned base = 10;
  std::size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    i = 2;
  }
  IntScan scan;
  int digits = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') continue;
    // Bases 2 and 8 also read digits up to 9, so that `0b12` is refused by the range check below
    // instead of ending the number at `2`.
    int d = base == 16 ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) break;
    if (static_cast<unsigned>(d) >= base) return std::nullopt;
    ++digits;
    // Tested before multiplying, since the product would wrap. At 1844674407370955161 a next digit
    // 5 has the limit 1844674407370955161 and fits; a 6 lowers the limit to 1844674407370955160
    // and overflows. Scanning goes on, so the remaining digits and the suffix are still checked,
    // but `value` means nothing from then on.
    if (scan.value > (UINT64_MAX - static_cast<unsigned>(d)) / base) scan.overflow = true;
    scan.value = scan.value * base + static_cast<unsigned>(d);
  }
  // Underscores do not count as digits, so `0x` and `0x_` are both refused.
  if (digits == 0) return std::nullopt;
  std::string_view suffix = text.substr(i);
  if (!is_suffix(suffix)) return std::nullopt;  // `1.5`, `1.`
  // A float written without a dot: `1e5`, `2f32`.
  if (base == 10 && !suffix.empty() &&
      (suffix[0] == 'e' || suffix[0] == 'E' || suffix == "f16" || suffix == "f32" || suffix == "f64" ||
       suffix == "f128"))
    return std::nullopt;
  return scan;
}

}  // namespace

// True also for a literal with a malformed escape, for which string_literal_value returns nothing.
bool is_string_literal(std::string_view text) { return split_string(text).has_value(); }

std::optional<std::string> string_literal_value(std::string_view text) {
  auto parts = split_string(text);
  if (!parts) return std::nullopt;
  if (parts->raw) return std::string(parts->contents);
  return unescape(parts->contents);
}

// Returns nothing both for text that is no integer and for one past 64 bits; is_integer_literal
// tells the two apart.
std::optional<std::uint64_t> integer_literal_value(std::string_view text) {
  auto scan = scan_integer(text);
  if (!scan || scan->overflow) return std::nullopt;
  return scan->value;
}

bool is_integer_literal(std::string_view text) { return scan_integer(text).has_value(); }

}  // namespace kelvo::syntax
