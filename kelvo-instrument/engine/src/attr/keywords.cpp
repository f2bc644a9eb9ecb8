#include "src/attr/keywords.hpp"

#include <iterator>
#include <string>

namespace kelvo::kw {
namespace {

struct Entry {
  std::string_view text;
  std::string_view display;
};

constexpr Entry kTable[] = {
#define KELVO_ARG_KEYWORD(id, text) {text, "`" text "`"},
#include "src/attr/keywords.def"
#undef KELVO_ARG_KEYWORD
};

const Entry& entry(Keyword k) { return kTable[static_cast<std::size_t>(k)]; }

}  // namespace

std::string_view display(Keyword k) { return entry(k).display; }

Keyword of(const Token& t) {
  if (!t.is_ident() || t.raw()) return Keyword::None;
  std::string_view text = t.text();
  for (std::size_t i = 0; i < std::size(kTable); ++i)  // the length first: -Og compares by call
    if (kTable[i].text.size() == text.size() && kTable[i].text == text) return static_cast<Keyword>(i);
  return Keyword::None;
}

Keyword at(const syntax::Cursor& cur) { return of(cur.at()); }

bool is(const Token& t, Keyword k) { return of(t) == k; }

bool peek(const syntax::Cursor& cur, Keyword k) { return is(cur.at(), k); }

Result<Token> parse(syntax::Cursor& cur, Keyword k) {
  if (!peek(cur, k)) return cur.error(diagnostic<Diag::Expected>(entry(k).text));
  return cur.bump();
}

}  // namespace kelvo::kw
