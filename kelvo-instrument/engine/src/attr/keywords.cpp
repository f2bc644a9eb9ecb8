#include "src/attr/keywords.hpp"

#include <string>

namespace kelvo::kw {
namespace {

struct Entry {
  std::string_view text;
  std::string_view display;
  std::string_view expected;
};

constexpr Entry kTable[] = {
#define KELVO_ARG_KEYWORD(id, text) {text, "`" text "`", "expected `" text "`"},
#include "src/attr/keywords.def"
#undef KELVO_ARG_KEYWORD
};

const Entry& entry(Keyword k) { return kTable[static_cast<std::size_t>(k)]; }

}  // namespace

std::string_view display(Keyword k) { return entry(k).display; }

bool is(const Token& t, Keyword k) { return t.is_ident() && !t.raw() && t.text() == entry(k).text; }

bool peek(const syntax::Cursor& cur, Keyword k) { return is(cur.at(), k); }

bool peek(syntax::Lookahead& la, const syntax::Cursor& cur, Keyword k) {
  return la.check(peek(cur, k), entry(k).display);
}

Result<Token> parse(syntax::Cursor& cur, Keyword k) {
  if (!peek(cur, k)) return cur.error(entry(k).expected);
  return cur.bump();
}

}  // namespace kelvo::kw
