/*
 * Strips references from a type one by one, then looks for the text of the path's last segment in
 * VALUE_TYPE_NAMES; a type that is no path, or lacks a needed part, falls back to Debug.
 */
#include "src/expand/record_type.hpp"

#include "src/expand/syntax_parts.hpp"

namespace kelvo {

RecordType parse_from_ty(const syntax::NodeView& ty) {
  syntax::NodeView t = look_through(ty);
  // `&&str` takes two turns to reach `str`; look_through runs again after each reference.
  while (auto ref = t.as<syntax::RefTypeView>()) {
    syntax::MaybeView<syntax::NodeView> referenced = ref->type();
    if (!referenced) return RecordType::Debug;
    t = look_through(*referenced);
  }
  auto path_type = t.as<syntax::PathTypeView>();
  auto path = path_type ? path_type->path() : std::nullopt;
  if (!path) return RecordType::Debug;
  syntax::MaybeView<syntax::NodeView> last = path->last_child(syntax::SyntaxKind::PathSegment);
  if (!last) return RecordType::Debug;
  const std::string text = ident_text(syntax::PathSegmentView{*last}.name_ref());
  for (std::string_view name : VALUE_TYPE_NAMES)
    if (same_text(name, text)) return RecordType::Value;
  return RecordType::Debug;
}

}  // namespace kelvo
