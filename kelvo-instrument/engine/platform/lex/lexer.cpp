#include "platform/lex/lexer.hpp"

#include <algorithm>
#include <optional>

#include "platform/lex/lexer_unicode.hpp"
#include "platform/lex/raw_form.hpp"
#include "platform/lex/utf8.hpp"

namespace kelvo {
namespace {

// Past the end of the text; never a character.
constexpr char32_t kEnd = 0xFFFFFFFFu;

// `_` is named here because XID_Start leaves it out; XID_Continue already contains it, so the next
// function needs no such case.
bool is_id_start(char32_t c) { return c == '_' || unicode::is_xid_start(c); }
bool is_id_continue(char32_t c) { return unicode::is_xid_continue(c); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Requires is_hex(c). Setting bit 0x20 folds upper case to lower: `F` is 0x46, becomes 0x66 (`f`),
// and 0x66 - 0x61 + 10 is 15.
unsigned hex_value(char32_t c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Pattern_White_Space, the compiler's whitespace.
bool is_whitespace(char32_t c) {
  // Narrower than Unicode's general White_Space: a no-break space (U+00A0), for one, is not listed
  // and ends up as an unknown start of token.
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0x200E: case 0x200F: case 0x2028: case 0x2029: return true;
    default: return false;
  }
}

// The characters that lex as one punctuation token each: `'` starts a lifetime or a character instead.
bool is_punct_start(char32_t c) { return c < 0x80 && c != '\'' && is_punct_char(static_cast<char>(c)); }

// A character as Rust's debug escaping writes it (`\n`, `\'`, `\u{301}`, or itself).
void append_debug_escaped(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\\': out += "\\\\"; return;
    case '\'': out += "\\'"; return;
    case '"': out += "\\\""; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  if (!unicode::needs_debug_escape(c)) {
    append_utf8(out, c);
    return;
  }
  std::string digits;
  // Takes the lowest hex digit first and inserts each at the front, without padding: U+0301 yields
  // 1, then 0, then 3, and reads `301`.
  for (char32_t v = c; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), kHex[v & 15]);
  out += "\\u{" + digits + "}";
}

std::string debug_escaped(char32_t c) {
  std::string s;
  append_debug_escaped(s, c);
  return s;
}

// What a quoted literal is, for checking its contents.
enum class QuoteKind { Char, Byte, Str, ByteStr, CStr };

class Lexer {
 public:
  explicit Lexer(std::string_view source) : source_(source) {}

  LexResult run() {
    if (!decode()) return *error_;
    std::size_t i = skip_shebang();
    // Takes index 0 before any token is emitted, which makes the first token's span id 1.
    out_.positions.push_back(Position{});  // the call site
    while (!error_) {
      i = skip_trivia(i);
      // The error is tested again here because skipping trivia can itself fail, on an unterminated
      // block comment or a bare CR in a doc comment.
      if (error_ || i >= s_.size()) break;
      i = token(i);
    }
    // Reported at the end of the text, not at an opener: `x{` fails at 1:3, while the message
    // names the `{` at 1:2.
    if (!error_ && !open_.empty()) fail(s_.size(), "this file contains an unclosed delimiter: " + unclosed());
    if (error_) return *error_;
    out_.end = pos(s_.size());
    return std::move(out_);
  }

 private:
  struct OpenGroup {
    Delim delim;
    // Index of the opening delimiter, kept so that a later error can say where the group began.
    std::size_t at;
  };

  static char open_char(Delim d) { return d == Delim::Paren ? '(' : d == Delim::Brace ? '{' : '['; }
  static char close_char(Delim d) { return d == Delim::Paren ? ')' : d == Delim::Brace ? '}' : ']'; }

  // Lookahead past the end yields kEnd, which equals no character, so callers can peek several
  // places ahead without bounds checks.
  char32_t at(std::size_t i) const { return i < s_.size() ? s_[i] : kEnd; }

  std::string where(std::size_t i) const {
    Position p = pos(i);
    return std::to_string(p.line) + ":" + std::to_string(p.col);
  }

  // "the `(` at 2:6 and the `{` at 1:8 are unclosed": the innermost few, as rustc marks each.
  std::string unclosed() const {
    constexpr std::size_t kNamed = 3;
    std::string text;
    std::size_t named = std::min(open_.size(), kNamed);
    for (std::size_t k = 0; k < named; ++k) {
      const OpenGroup& g = open_[open_.size() - 1 - k];
      // " and " joins the last two only when every open group is named. With four open, the three
      // named ones are joined by commas and the text ends in " and 1 more".
      if (k > 0) text += k + 1 == named && open_.size() == named ? " and " : ", ";
      text += std::string("the `") + open_char(g.delim) + "` at " + where(g.at);
    }
    if (open_.size() > named) text += " and " + std::to_string(open_.size() - named) + " more";
    return text + (open_.size() == 1 ? " is unclosed" : " are unclosed");
  }

  Position pos(std::size_t i) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), i);
    std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());  // >= 1: line_starts_[0] == 0
    return Position{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(i - line_starts_[line - 1] + 1)};
  }

  // Records the first error; returns false so that callers can `return fail(...)`.
  bool fail(std::size_t i, std::string message) {
    // A later failure must not replace the first one, which is the error the caller gets.
    if (!error_) error_ = LexError{std::move(message), pos(i)};
    return false;
  }

  // Re-encodes from the decoded characters, not from the source bytes, so a CRLF inside a literal
  // comes out as a plain LF.
  std::string text(std::size_t b, std::size_t e) const {
    std::string out;
    out.reserve(e - b);
    for (std::size_t i = b; i < e && i < s_.size(); ++i) append_utf8(out, s_[i]);
    return out;
  }

  // A token's text, in a buffer the next call reuses: the stream copies it once, into its arena.
  std::string_view token_text(std::size_t b, std::size_t e) {
    scratch_.clear();
    for (std::size_t i = b; i < e && i < s_.size(); ++i) append_utf8(scratch_, s_[i]);
    return scratch_;
  }

  // An identifier's text in Normalization Form C, as the compiler interns it (as `token_text`).
  std::string_view ident_text(std::size_t b, std::size_t e) {
    bool ascii = std::all_of(s_.begin() + static_cast<std::ptrdiff_t>(b), s_.begin() + static_cast<std::ptrdiff_t>(e),
                             [](char32_t c) { return c < 0x80; });
    if (ascii) return token_text(b, e);
    scratch_.clear();
    for (char32_t c : unicode::nfc(std::u32string_view(s_.data() + b, e - b))) append_utf8(scratch_, c);
    return scratch_;
  }

  // UTF-8 to characters; drops a byte-order mark and the CR of each CRLF, as the compiler does
  // before it lexes. Records where lines start.
  bool decode() {
    std::size_t n = source_.size();
    std::size_t k = 0;
    // Only a mark at the very start is dropped; U+FEFF anywhere else stays a character and is
    // rejected as an unknown token start.
    if (source_.substr(0, 3) == "\xEF\xBB\xBF") k = 3;
    // Every character takes at least one byte, so the byte count is an upper bound.
    s_.reserve(n);
    line_starts_.push_back(0);
    while (k < n) {
      auto b0 = static_cast<unsigned char>(source_[k]);
      char32_t c;
      std::size_t len;
      // The lead byte fixes the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
      // only start overlong forms, and 0xF5 upwards would pass U+10FFFF. Since those leads are
      // refused here, two-byte sequences need no overlong check further down.
      if (b0 < 0x80) {
        c = b0, len = 1;
      } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        c = b0 & 0x1F, len = 2;
      } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        c = b0 & 0x0F, len = 3;
      } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        c = b0 & 0x07, len = 4;
      } else {
        return bad_utf8();
      }
      // A sequence cut off by the end of the text must be caught before its continuation bytes are
      // read.
      if (k + len > n) return bad_utf8();
      for (std::size_t j = 1; j < len; ++j) {
        auto b = static_cast<unsigned char>(source_[k + j]);
        if ((b & 0xC0) != 0x80) return bad_utf8();
        // Each continuation byte adds six bits: for C3 A9, 3 << 6 is 0xC0, and with 0x29 that
        // gives U+00E9.
        c = (c << 6) | (b & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF.
      if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return bad_utf8();
      k += len;
      // `k` is already past the CR, so this looks at the following byte. A CR without an LF is
      // kept, because literals and doc comments must be able to reject it later.
      if (c == '\r' && k < n && source_[k] == '\n') continue;
      s_.push_back(c);
      // Recorded after the push, so it is the index of the character after the LF. A final LF
      // therefore opens an empty last line: "a\n" ends at 2:1.
      if (c == '\n') line_starts_.push_back(s_.size());
    }
    return true;
  }

  bool bad_utf8() {
    // The bad byte stands just after the characters decoded so far.
    auto line = static_cast<std::uint32_t>(line_starts_.size());
    // Counts characters, not bytes: with `é` followed by a truncated sequence, one character is
    // decoded and the column is 2.
    auto col = static_cast<std::uint32_t>(s_.size() - line_starts_.back() + 1);
    error_ = LexError{"invalid UTF-8 in source text", Position{line, col}};
    return false;
  }

  // `#!` at the very start is a shebang line unless the next token after it is `[`
  // (comments and whitespace between do not count): `#![attr]` is an inner attribute.
  std::size_t skip_shebang() const {
    // Returning 0 means nothing is skipped, either because there is no `#!` or because it opens an
    // inner attribute; the `#` and `!` are then lexed as ordinary punctuation.
    if (at(0) != '#' || at(1) != '!') return 0;
    std::size_t k = 2;
    while (k < s_.size()) {
      if (is_whitespace(s_[k])) {
        ++k;
      } else if (at(k) == '/' && at(k + 1) == '/' && line_doc(k) == Doc::None) {
        while (k < s_.size() && s_[k] != '\n') ++k;
      } else if (at(k) == '/' && at(k + 1) == '*' && block_doc(k) == Doc::None) {
        // An unterminated comment counts as reaching the end of the text, so no `[` follows and
        // the first line is taken as a shebang.
        k = block_comment_end(k).value_or(s_.size());
      } else {
        break;
      }
    }
    // The search above may cross several lines, but what is skipped below is the first line alone.
    // In "#! /// d\nz" the doc comment stops the search, so `z` at 2:1 is the first token.
    if (at(k) == '[') return 0;
    std::size_t e = 0;
    while (e < s_.size() && s_[e] != '\n') ++e;
    // Stops on the LF, not after it; the main loop then skips it as whitespace.
    return e;
  }

  // Outer documents the item that follows, Inner the item that encloses it; None is an ordinary
  // comment.
  enum class Doc { None, Outer, Inner };
  Doc line_doc(std::size_t i) const {  // at `//`
    if (at(i + 2) == '!') return Doc::Inner;
    // `///` is a doc comment and `////` is not. At the end of the text the fourth character reads
    // as kEnd, so a bare `///` still gives an empty doc string.
    if (at(i + 2) == '/' && at(i + 3) != '/') return Doc::Outer;
    return Doc::None;
  }
  Doc block_doc(std::size_t i) const {  // at `/*`: `/**/` and `/***` are plain comments
    if (at(i + 2) == '!') return Doc::Inner;
    if (at(i + 2) == '*' && at(i + 3) != '*' && at(i + 3) != '/') return Doc::Outer;
    return Doc::None;
  }
  // One past the `*/` that closes the (nested) block comment at `i`, or nothing.
  std::optional<std::size_t> block_comment_end(std::size_t i) const {
    std::size_t depth = 1;
    std::size_t j = i + 2;
    while (j < s_.size()) {
      if (s_[j] == '/' && at(j + 1) == '*') {
        ++depth, j += 2;
      } else if (s_[j] == '*' && at(j + 1) == '/') {
        j += 2;
        if (--depth == 0) return j;
      } else {
        ++j;
      }
    }
    return std::nullopt;
  }

  // Skips whitespace and comments; doc comments become tokens here.
  std::size_t skip_trivia(std::size_t i) {
    while (i < s_.size()) {
      char32_t c = s_[i];
      if (is_whitespace(c)) {
        ++i;
      } else if (c == '/' && at(i + 1) == '/') {
        std::size_t e = i;
        while (e < s_.size() && s_[e] != '\n') ++e;
        Doc d = line_doc(i);
        // The marker, `///` or `//!`, is three characters long, hence `i + 3`. On failure the
        // index goes back unchanged, as the error is already stored.
        if (d != Doc::None && !doc_comment(i, d, i + 3, e, "doc-comment")) return i;
        i = e;
      } else if (c == '/' && at(i + 1) == '*') {
        auto e = block_comment_end(i);
        // The comma operator discards fail()'s `false` and returns the index; the same form serves
        // as the error exit of most routines below.
        if (!e) return fail(i, "unterminated block comment"), i;
        Doc d = block_doc(i);
        if (d != Doc::None && !doc_comment(i, d, i + 3, *e - 2, "block doc-comment")) return i;
        i = *e;
      } else {
        break;
      }
    }
    return i;
  }

  // `#` [`!`] `[doc = "..."]`, every token at the comment's start; the text is debug-escaped.
  bool doc_comment(std::size_t i, Doc d, std::size_t b, std::size_t e, const char* what) {
    // The whole text is checked before any token is emitted. CRLF pairs were folded during
    // decoding, so a CR found here stands alone.
    for (std::size_t k = b; k < e; ++k)
      if (s_[k] == '\r') return fail(k, std::string("bare CR not allowed in ") + what);
    std::string lit = "\"";
    for (std::size_t k = b; k < e; ++k) append_debug_escaped(lit, s_[k]);
    lit += '"';
    // Here `#` is Alone even before `!`, whereas a `#!` written in the source has a Joint `#`.
    out_.tokens.punct('#', Spacing::Alone, span_at(i));
    if (d == Doc::Inner) out_.tokens.punct('!', Spacing::Alone, span_at(i));
    out_.tokens.open(Delim::Bracket, span_at(i));
    out_.tokens.ident("doc", span_at(i));
    out_.tokens.punct('=', Spacing::Alone, span_at(i));
    out_.tokens.literal(lit, span_at(i));
    out_.tokens.close(span_at(i));
    return true;
  }

  // The span id of the next flat token, which starts at character `i`.
  SpanId span_at(std::size_t i) {
    // Tokens come in source order, so the line moves forward from the last token's.
    if (i < line_starts_[span_line_ - 1]) span_line_ = 1;
    while (span_line_ < line_starts_.size() && line_starts_[span_line_] <= i) ++span_line_;
    out_.positions.push_back(Position{static_cast<std::uint32_t>(span_line_),
                                      static_cast<std::uint32_t>(i - line_starts_[span_line_ - 1] + 1)});
    return static_cast<SpanId>(out_.positions.size() - 1);
  }

  // Lexes one token at `i` (not trivia); returns the index after it.
  std::size_t token(std::size_t i) {
    char32_t c = s_[i];
    switch (c) {
      case '(': return open_group(i, Delim::Paren);
      case '[': return open_group(i, Delim::Bracket);
      case '{': return open_group(i, Delim::Brace);
      case ')': return close_group(i, Delim::Paren);
      case ']': return close_group(i, Delim::Bracket);
      case '}': return close_group(i, Delim::Brace);
      case '\'': return quote(i);
      case '"': return quoted_literal(i, i, QuoteKind::Str);
      default: break;
    }
    if (is_punct_start(c)) {
      // Joint when the next token is punctuation too; a comment in between counts as space.
      char32_t n = at(i + 1);
      bool comment = n == '/' && (at(i + 2) == '/' || at(i + 2) == '*');
      Spacing sp = is_punct_start(n) && !comment ? Spacing::Joint : Spacing::Alone;
      out_.tokens.punct(static_cast<char>(c), sp, span_at(i));
      return i + 1;
    }
    if (is_digit(c)) return number(i);
    if (is_id_start(c)) return word(i);
    if (unicode::is_emoji(c)) return fail(i, "emoji cannot be used as an identifier: `" + text(i, i + 1) + "`"), i;
    return fail(i, "unknown start of token: " + debug_escaped(c)), i;
  }

  std::size_t open_group(std::size_t i, Delim d) {
    open_.push_back({d, i});
    out_.tokens.open(d, span_at(i));
    return i + 1;
  }

  std::size_t close_group(std::size_t i, Delim d) {
    if (open_.empty()) return fail(i, std::string("unexpected closing delimiter: `") + close_char(d) + "`"), i;
    const OpenGroup& g = open_.back();
    // Only the innermost open group can be closed; the reference `g` stays valid because the pop
    // happens after this check.
    if (g.delim != d) {
      // As rustc, at the delimiter left open.
      std::string closer = std::string("`") + close_char(d) + "`";
      return fail(g.at, "mismatched closing delimiter: " + closer + "; the `" + open_char(g.delim) + "` at " +
                            where(g.at) + " is unclosed, and the " + closer + " at " + where(i) +
                            " does not match it"),
             i;
    }
    open_.pop_back();
    out_.tokens.close(span_at(i));
    return i + 1;
  }

  std::size_t eat_while_id_continue(std::size_t j) const {
    while (j < s_.size() && is_id_continue(s_[j])) ++j;
    return j;
  }

  // An optional literal suffix: an identifier glued to the literal, but not `_` alone.
  // Returns the literal's end, or nothing after an error.
  std::optional<std::size_t> suffix(std::size_t j) {
    if (!is_id_start(at(j))) return j;
    std::size_t e = eat_while_id_continue(j + 1);
    // `"x"_` fails here while `"x"_a` passes. Numbers do not reach this case, because their digit
    // loop has already taken a trailing `_` as a separator.
    if (e == j + 1 && s_[j] == '_') return fail(j, "underscore literal suffix is not allowed"), std::nullopt;
    return e;
  }

  // Identifiers, raw identifiers, and the literals with a letter prefix.
  std::size_t word(std::size_t i) {
    char32_t c = s_[i], n = at(i + 1), n2 = at(i + 2);
    // Must precede the raw string test, which also accepts `r#`. Whatever follows `r#` and cannot
    // start an identifier is treated as a raw string, so `r#1` fails with the message about its
    // delimiter.
    if (c == 'r' && n == '#' && is_id_start(n2)) return raw_ident(i);
    if (c == 'r' && (n == '#' || n == '"')) return raw_string(i, i + 1, QuoteKind::Str);
    if (c == 'b' && n == '\'') return quoted_literal(i, i + 1, QuoteKind::Byte);
    if (c == 'b' && n == '"') return quoted_literal(i, i + 1, QuoteKind::ByteStr);
    if (c == 'b' && n == 'r' && (n2 == '"' || n2 == '#')) return raw_string(i, i + 2, QuoteKind::ByteStr);
    if (c == 'c' && n == '"') return quoted_literal(i, i + 1, QuoteKind::CStr);
    if (c == 'c' && n == 'r' && (n2 == '"' || n2 == '#')) return raw_string(i, i + 2, QuoteKind::CStr);
    std::size_t e = eat_while_id_continue(i + 1);
    char32_t after = at(e);
    // An identifier glued to `#`, `"` or `'` is refused, so `foo#`, `rb"x"` and `x'a` fail; with a
    // space in between they lex as separate tokens.
    if (after == '#' || after == '"' || after == '\'')
      return fail(i, "prefix `" + text(i, e) + "` is unknown (reserved since Rust 2021)"), i;
    if (after != kEnd && unicode::is_emoji(after))
      return fail(i, "identifiers cannot contain emoji: `" + text(i, e + 1) + "`"), i;
    // The name may be shorter than its source: `e` followed by U+0301 becomes one character, but
    // the index still advances by two.
    out_.tokens.ident(ident_text(i, e), span_at(i));
    return e;
  }

  std::size_t raw_ident(std::size_t i) {
    std::size_t e = eat_while_id_continue(i + 3);
    std::string_view name = ident_text(i + 2, e);
    if (has_no_raw_form(name)) return fail(i, no_raw_form_message(name, false)), i;
    out_.tokens.ident(name, span_at(i), true);
    return e;
  }

  // At `'`: a lifetime or label (`'a`, `'r#a`), or a character literal.
  std::size_t quote(std::size_t i) {
    char32_t f = at(i + 1), g = at(i + 2);
    bool can_be_lifetime = g != '\'' && (is_id_start(f) || is_digit(f));
    if (!can_be_lifetime) {
      auto e = char_literal_end(i + 1);
      if (!e) return fail(i, "unterminated character literal"), i;
      return finish_quoted(i, i + 1, *e, QuoteKind::Char);
    }
    if (f == 'r' && g == '#' && is_id_start(at(i + 3))) {
      std::size_t e = eat_while_id_continue(i + 4);
      std::string_view name = ident_text(i + 3, e);
      if (has_no_raw_form(name)) return fail(i, no_raw_form_message(name, true)), i;
      if (at(e) == '\'') return fail(i, "character literal may only contain one codepoint"), i;
      return lifetime(i, name, true, e);
    }
    std::size_t e = eat_while_id_continue(i + 2);
    if (at(e) == '\'') return fail(i, "character literal may only contain one codepoint"), i;
    if (is_digit(f)) return fail(i, "lifetimes cannot start with a number"), i;
    if (at(e) == '#') return fail(i, "prefix `" + text(i, e) + "` is unknown (reserved since Rust 2021)"), i;
    return lifetime(i, ident_text(i + 1, e), false, e);
  }

  std::size_t lifetime(std::size_t i, std::string_view name, bool raw, std::size_t e) {
    out_.tokens.punct('\'', Spacing::Joint, span_at(i));
    out_.tokens.ident(name, span_at(i), raw);
    return e;
  }

  // One past the closing `'` of a character literal whose contents start at `b`, or nothing
  // when it is not closed on its line (a `/` also ends the search: likely a comment follows).
  std::optional<std::size_t> char_literal_end(std::size_t b) const {
    // One unescaped character closed at once. This lets `'/'` through, which the loop below would
    // give up on, and it finds the end of `'''` so that the content check can reject it. A
    // backslash is excluded because in `'\''` the next quote is escaped.
    if (at(b + 1) == '\'' && at(b) != '\\') return b + 2;
    std::size_t j = b;
    while (j < s_.size()) {
      char32_t c = s_[j];
      if (c == '\'') return j + 1;
      // A line end directly before a quote does not stop the search, so that case is reported by
      // the content check and not as unterminated.
      if (c == '/' || (c == '\n' && at(j + 1) != '\'')) break;
      // A backslash takes the next character with it, so an escaped quote does not close the
      // literal. The index may pass the end, which simply ends the loop.
      j += c == '\\' ? 2 : 1;
    }
    return std::nullopt;
  }

  // A quoted literal: `start` is where its text starts (with the prefix), `q` at its quote.
  std::size_t quoted_literal(std::size_t start, std::size_t q, QuoteKind kind) {
    if (kind == QuoteKind::Byte) {
      auto e = char_literal_end(q + 1);
      if (!e) return fail(start, "unterminated byte constant"), start;
      return finish_quoted(start, q + 1, *e, kind);
    }
    std::size_t j = q + 1;
    while (j < s_.size()) {
      char32_t c = s_[j];
      if (c == '"') return finish_quoted(start, q + 1, j + 1, kind);
      // Only `\\` and `\"` need stepping over as pairs, since no other escape can hide a closing
      // quote. Whether the escapes are valid is checked later, so an unterminated string is
      // reported as such even if it contains a bad escape.
      j += c == '\\' && (at(j + 1) == '\\' || at(j + 1) == '"') ? 2 : 1;
    }
    return fail(start, kind == QuoteKind::Str ? "unterminated double quote string"
                       : kind == QuoteKind::ByteStr ? "unterminated double quote byte string"
                                                 : "unterminated C string"),
           start;
  }

  // Checks the contents [b, e - 1) of a closed quoted literal, then takes a suffix.
  std::size_t finish_quoted(std::size_t start, std::size_t b, std::size_t e, QuoteKind kind) {
    auto count = check_quoted(b, e - 1, kind);
    if (!count) return start;
    if (kind == QuoteKind::Char || kind == QuoteKind::Byte) {
      if (*count == 0) return fail(b, "empty character literal"), start;
      if (*count > 1) return fail(start, "character literal may only contain one codepoint"), start;
    }
    auto end = suffix(e);
    if (!end) return start;
    out_.tokens.literal(token_text(start, *end), span_at(start));
    return *end;
  }

  // Validates escapes and characters of a non-raw quoted literal's contents; returns how
  // many characters (bytes) they stand for.
  std::optional<std::size_t> check_quoted(std::size_t b, std::size_t e, QuoteKind kind) {
    bool single = kind == QuoteKind::Char || kind == QuoteKind::Byte;
    bool bytes = kind == QuoteKind::Byte || kind == QuoteKind::ByteStr;
    std::size_t count = 0;
    std::size_t i = b;
    while (i < e) {
      char32_t c = s_[i];
      if (c != '\\') {
        // These four may appear unescaped in neither character nor byte literals; in strings, a
        // tab, a line end or a `'` is ordinary content.
        if (single && (c == '\t' || c == '\n' || c == '\r' || c == '\''))
          return fail(i, "character constant must be escaped: `" + debug_escaped(c) + "`"), std::nullopt;
        if (c == '\r') return fail(i, "bare CR not allowed in string, use `\\r` instead"), std::nullopt;
        if (bytes && c >= 0x80)
          return fail(i, kind == QuoteKind::Byte ? "non-ASCII character in byte literal"
                                              : "non-ASCII character in byte string literal"),
                 std::nullopt;
        if (kind == QuoteKind::CStr && c == 0) return null_in_c_string(i), std::nullopt;
        ++i, ++count;
        continue;
      }
      // The search for the closing quote stepped over escaped quotes and backslashes, so the
      // partner of a backslash found here always lies before `e`.
      char32_t n = at(i + 1);
      switch (n) {
        case 'n': case 'r': case 't': case '\\': case '\'': case '"': case '0':
          if (n == '0' && kind == QuoteKind::CStr) return null_in_c_string(i), std::nullopt;
          i += 2, ++count;
          break;
        case 'x': {
          // The bound comes first so that the digits stay inside the literal: in `"\x8"` the
          // fourth character of the escape would be the closing quote.
          if (i + 3 >= e || !is_hex(s_[i + 2]) || !is_hex(s_[i + 3]))
            return fail(i, "invalid `\\x` escape: two hexadecimal digits must follow"), std::nullopt;
          unsigned v = hex_value(at(i + 2)) * 16 + hex_value(at(i + 3));
          // 0x7F is 7 * 16 + 15 = 127, the ASCII limit. Byte literals, byte strings and C strings
          // may go up to `\xff`.
          if ((kind == QuoteKind::Char || kind == QuoteKind::Str) && v > 0x7F)
            return fail(i, "out of range hex escape (at most \\x7f outside byte literals)"), std::nullopt;
          if (kind == QuoteKind::CStr && v == 0) return null_in_c_string(i), std::nullopt;
          i += 4, ++count;
          break;
        }
        case 'u': {
          if (bytes) return fail(i, "unicode escape in a byte literal"), std::nullopt;
          auto next = unicode_escape(i, e, kind);
          if (!next) return std::nullopt;
          i = *next, ++count;
          break;
        }
        // CRLF is already a plain LF, so both line endings arrive here. The continuation stands
        // for no character and leaves the count alone.
        case '\n':
          if (single) return fail(i, "unknown character escape: `\\n`"), std::nullopt;
          // A line continuation: the line end and the leading whitespace of the next line vanish.
          i += 2;
          while (i < e && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\n' || s_[i] == '\r')) ++i;
          break;
        default:
          return fail(i, "unknown character escape: `" + (n == kEnd ? std::string() : debug_escaped(n)) + "`"),
                 std::nullopt;
      }
    }
    return count;
  }

  // `\u{...}` at `i`: 1 to 6 hex digits (`_` allowed after the first) naming a scalar value.
  std::optional<std::size_t> unicode_escape(std::size_t i, std::size_t e, QuoteKind kind) {
    std::size_t j = i + 2;
    if (j >= e || s_[j] != '{') return fail(i, "incorrect unicode escape sequence: `\\u{...}` expected"), std::nullopt;
    ++j;
    if (j < e && s_[j] == '}') return fail(i, "empty unicode escape"), std::nullopt;
    if (j < e && s_[j] == '_') return fail(j, "invalid start of unicode escape: `_`"), std::nullopt;
    std::uint32_t v = 0;
    int digits = 0;
    for (; j < e && s_[j] != '}'; ++j) {
      if (s_[j] == '_') continue;
      if (!is_hex(s_[j])) return fail(j, "invalid character in unicode escape: `" + debug_escaped(s_[j]) + "`"), std::nullopt;
      // Separators are not counted, but leading zeros are. The limit also keeps `v` within 24
      // bits, so the shift-and-add below cannot overflow.
      if (++digits > 6) return fail(i, "overlong unicode escape"), std::nullopt;
      v = v * 16 + hex_value(s_[j]);
    }
    if (j >= e) return fail(i, "unterminated unicode escape"), std::nullopt;
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return fail(i, "invalid unicode character escape"), std::nullopt;
    if (kind == QuoteKind::CStr && v == 0) return null_in_c_string(i), std::nullopt;
    return j + 1;
  }

  bool null_in_c_string(std::size_t i) { return fail(i, "null characters in C string literals are not supported"); }

  // `r"..."`, `r#"..."#`, with the prefix `r`, `br` or `cr`; `h` is at the first `#` or `"`.
  std::size_t raw_string(std::size_t start, std::size_t h, QuoteKind kind) {
    std::size_t hashes = 0;
    while (at(h + hashes) == '#') ++hashes;
    std::size_t q = h + hashes;
    if (hashes > 255)
      return fail(start, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols"), start;
    if (at(q) != '"') {
      std::string found = at(q) == kEnd ? std::string("end of input") : debug_escaped(at(q));
      return fail(start, "found invalid character; only `#` is allowed in raw string delimitation: " + found), start;
    }
    for (std::size_t j = q + 1; j < s_.size(); ++j) {
      if (s_[j] != '"') continue;
      std::size_t k = 0;
      while (k < hashes && at(j + 1 + k) == '#') ++k;
      if (k < hashes) continue;
      for (std::size_t x = q + 1; x < j; ++x) {
        char32_t c = s_[x];
        if (c == '\r') return fail(x, "bare CR not allowed in raw string"), start;
        if (kind == QuoteKind::ByteStr && c >= 0x80) return fail(x, "non-ASCII character in raw byte string literal"), start;
        if (kind == QuoteKind::CStr && c == 0) return null_in_c_string(x), start;
      }
      auto end = suffix(j + 1 + hashes);
      if (!end) return start;
      out_.tokens.literal(token_text(start, *end), span_at(start));
      return *end;
    }
    return fail(start, "unterminated raw string"), start;
  }

  // Integer and float literals with their base prefix, `_` separators, exponent and suffix.
  std::size_t number(std::size_t i) {
    unsigned base = 10;
    std::size_t j = i + 1;
    auto eat_digits = [&](bool hex) {
      bool any = false;
      while (j < s_.size() && (s_[j] == '_' || (hex ? is_hex(s_[j]) : is_digit(s_[j])))) {
        any = any || s_[j] != '_';
        ++j;
      }
      return any;
    };
    auto no_digits = [&] { return fail(i, "no valid digits found for number"), i; };
    if (s_[i] == '0' && (at(j) == 'b' || at(j) == 'o' || at(j) == 'x')) {
      base = at(j) == 'b' ? 2 : at(j) == 'o' ? 8 : 16;
      ++j;
      if (!eat_digits(base == 16)) return no_digits();
    } else {
      eat_digits(false);
    }
    std::size_t digits_end = j;
    bool is_float = false;
    auto eat_exponent = [&] {
      ++j;  // e or E
      if (at(j) == '+' || at(j) == '-') ++j;
      return eat_digits(false);
    };
    if (at(j) == '.' && at(j + 1) != '.' && !is_id_start(at(j + 1))) {
      // `1.` and `1.5` are floats; `1..2`, `1.foo` and `x.0.1` keep the dot apart.
      is_float = true;
      ++j;
      if (is_digit(at(j))) {
        eat_digits(false);
        if ((at(j) == 'e' || at(j) == 'E') && !eat_exponent()) return exponent_error(i);
      }
    } else if (at(j) == 'e' || at(j) == 'E') {
      is_float = true;  // never after hex digits, which include `e`
      if (!eat_exponent()) return exponent_error(i);
    }
    if (is_float && base != 10) {
      const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
      return fail(i, std::string(name) + " float literal is not supported"), i;
    }
    if (base == 2 || base == 8) {
      for (std::size_t k = i + 2; k < digits_end; ++k)
        if (s_[k] != '_' && s_[k] - '0' >= base)
          return fail(k, "invalid digit for a base " + std::to_string(base) + " literal"), i;
    }
    auto end = suffix(j);
    if (!end) return i;
    out_.tokens.literal(token_text(i, *end), span_at(i));
    return *end;
  }

  std::size_t exponent_error(std::size_t i) { return fail(i, "expected at least one digit in exponent"), i; }

  std::string_view source_;
  std::vector<char32_t> s_;
  std::vector<std::size_t> line_starts_;
  std::string scratch_;  // the text of the token being made
  std::size_t span_line_ = 1;  // the line of the last token given a span
  // The groups still open, innermost last.
  std::vector<OpenGroup> open_;
  // Between tokens, its position table is one entry longer than its token stream, because of the
  // call-site entry.
  Lexed out_;
  // Once set, the main loop stops, and the tokens gathered so far are discarded in favour of the
  // error.
  std::optional<LexError> error_;
};

}  // namespace

LexResult lex(std::string_view source) {
  Lexer lexer(source);
  return lexer.run();
}

// The position table is dropped here, so an error's place has to travel inside its message, as in
// "2:3: unterminated double quote string".
Result<TokenStream> lex_tokens(std::string_view source) {
  LexResult r = lex(source);
  if (auto* e = std::get_if<LexError>(&r))
    return Error(std::to_string(e->at.line) + ":" + std::to_string(e->at.col) + ": " + e->message, kCallSite);
  return std::move(std::get<Lexed>(r).tokens);
}

}  // namespace kelvo
