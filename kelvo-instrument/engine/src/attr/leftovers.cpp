/*
 * Keeps the first unread token of a nested list as an error; later notes change nothing.
 */
#include "src/attr/leftovers.hpp"

namespace kelvo {

void Leftovers::note(const syntax::Cursor& inner, Delim d) {
  if (first_ || inner.eof()) return;
  const char* closing = d == Delim::Brace ? "}" : d == Delim::Bracket ? "]" : ")";
  first_ = Error(diagnostic<Diag::ExpectedClosing>(closing), inner.span());
}

}  // namespace kelvo
