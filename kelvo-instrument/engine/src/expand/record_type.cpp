/*
 * Decides from a type's syntax alone how a parameter is recorded: strip references, then look up
 * the last path segment's name.
 */
#include "src/expand/record_type.hpp"

#include <algorithm>

#include "src/expand/syntax_parts.hpp"

namespace kelvo {

using syntax::Node;
using syntax::SyntaxKind;

RecordType parse_from_ty(const Node& ty) {
  const Node* t = &look_through(ty);
  // `&&str` takes two rounds to reach `str`.
  while (t->kind == SyntaxKind::RefType) {
    t = referenced_type(*t);
    if (!t) return RecordType::Debug;
    t = &look_through(*t);
  }
  if (t->kind != SyntaxKind::PathType) return RecordType::Debug;
  const Node* path = t->child(SyntaxKind::Path);
  if (!path) return RecordType::Debug;
  auto segments = path->children_of(SyntaxKind::PathSegment);
  if (segments.empty()) return RecordType::Debug;
  // `u8::Other` is looked up as `Other` and `r#u8` with its prefix, so both are debugged.
  std::string text = ident_text(segments.back()->child(SyntaxKind::NameRef));
  bool value = std::find(VALUE_TYPE_NAMES.begin(), VALUE_TYPE_NAMES.end(), text) != VALUE_TYPE_NAMES.end();
  return value ? RecordType::Value : RecordType::Debug;
}

}  // namespace kelvo
