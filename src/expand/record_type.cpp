/*
 * Chooses Value or Debug from the syntax of a type alone, by peeling off its references and
 * looking up the last name of the path beneath in VALUE_TYPE_NAMES, with Debug for every other
 * shape.
 */
#include "src/expand/record_type.hpp"

#include <algorithm>

#include "platform/lex/render.hpp"

namespace kelvo {

using syntax::Node;
using syntax::SyntaxKind;

RecordType parse_from_ty(const Node& ty) {
  const Node* t = &ty;
  while (t->kind == SyntaxKind::RefType) {
    const Node* inner = nullptr;
    for (const auto& c : t->children)
      if (c.is_node() && syntax::is_type(c.node().kind)) inner = &c.node();
    if (!inner) return RecordType::Debug;
    // One reference goes per round, so `&&T` takes two rounds to reach `T`.
    t = inner;
  }
  if (t->kind != SyntaxKind::PathType) return RecordType::Debug;
  const Node* path = t->child(SyntaxKind::Path);
  if (!path) return RecordType::Debug;
  auto segments = path->children_of(SyntaxKind::PathSegment);
  if (segments.empty()) return RecordType::Debug;
  // Only the last segment counts: `a::b::T` is judged as `T`.
  const Node* name = segments.back()->child(SyntaxKind::NameRef);
  const Token* ident = name ? name->first_token() : nullptr;
  if (!ident || !ident->is_ident()) return RecordType::Debug;
  std::string text = render_token(*ident);
  bool value = std::find(VALUE_TYPE_NAMES.begin(), VALUE_TYPE_NAMES.end(), text) != VALUE_TYPE_NAMES.end();
  return value ? RecordType::Value : RecordType::Debug;
}

}  // namespace kelvo
