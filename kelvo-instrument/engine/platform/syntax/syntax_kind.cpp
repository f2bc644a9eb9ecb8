/*
 * Maps each kind to its family through a switch generated from the rows of syntax_kind.def.
 */
#include "platform/syntax/syntax_kind.hpp"

namespace kelvo::syntax {

KindFamily kind_family(SyntaxKind k) {
  switch (k) {
#define KELVO_SYNTAX_KIND(name, family) \
  case SyntaxKind::name: return KindFamily::family;
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
  }
  // Reached by a value that matches no enumerator, such as a cast integer.
  return KindFamily::None;
}

}  // namespace kelvo::syntax
