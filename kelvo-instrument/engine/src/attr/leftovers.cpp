/*
 * Remembers the first nested list that stopped before its end, and later calls change nothing, so
 * the earliest unread token is reported.
 */
#include "src/attr/leftovers.hpp"

namespace kelvo {

void Leftovers::note(const syntax::Cursor& inner, Delim d) {
  if (first_ || inner.eof()) return;
  const char* closing = d == Delim::Brace ? "}" : d == Delim::Bracket ? "]" : ")";
  first_ = Error(std::string("unexpected token, expected `") + closing + "`", inner.span());
}

}  // namespace kelvo
