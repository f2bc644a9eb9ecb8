/*
 * Maps tokens to argument keywords through a table generated from `keywords.def`, and keywords
 * back to their text for messages. `of` does the matching; `at`, `is`, `peek` and `parse` rest on
 * it.
 */
#include "src/attr/keywords.hpp"

#include <iterator>
#include <string>

namespace kelvo::arg_keyword {
namespace {

struct Entry {
  std::string_view text;
  std::string_view display;
};

// Generated from the same list as `ArgKeyword`, so a keyword's code is its row. `None` has no row
// and must not reach `entry`.
constexpr Entry kTable[] = {
#define KELVO_ARG_KEYWORD(id, text) {text, "`" text "`"},
#define KELVO_MODE_KEYWORD KELVO_ARG_KEYWORD
#include "src/attr/keywords.def"
#undef KELVO_MODE_KEYWORD
#undef KELVO_ARG_KEYWORD
};

const Entry& entry(ArgKeyword k) { return kTable[static_cast<std::size_t>(k)]; }

}  // namespace

std::string_view display(ArgKeyword k) { return entry(k).display; }

ArgKeyword of(const Token& t) {
  if (!t.is_ident() || t.raw()) return ArgKeyword::None;
  std::string_view text = t.text();
  for (std::size_t i = 0; i < std::size(kTable); ++i)  // the length first: -Og compares by call
    if (kTable[i].text.size() == text.size() && kTable[i].text == text) return static_cast<ArgKeyword>(i);
  return ArgKeyword::None;
}

ArgKeyword at(const syntax::Cursor& cur) { return of(cur.at()); }

bool is(const Token& t, ArgKeyword k) { return of(t) == k; }

bool peek(const syntax::Cursor& cur, ArgKeyword k) { return is(cur.at(), k); }

Result<Token> parse(syntax::Cursor& cur, ArgKeyword k) {
  // On failure nothing is consumed, so the caller can still try another reading.
  if (!peek(cur, k)) return cur.error(diagnostic<Diag::Expected>(entry(k).text));
  return cur.bump();
}

}  // namespace kelvo::arg_keyword
