/*
 * Collects the names a pattern binds by mutual recursion: one function decides by pattern kind,
 * the other feeds it the child patterns. Both append to one vector, so names come out in source
 * order, and a kind switched to Debug is never switched back further down.
 */
#include "src/expand/param_names.hpp"

#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::NodeView;
using syntax::SyntaxKind;

void collect(const NodeView& pat, RecordType kind, std::vector<RecordedName>& out);

// Walks every directly nested pattern of `n` (fields, elements) with `kind`.
void collect_nested(const NodeView& n, RecordType kind, std::vector<RecordedName>& out) {
  for (const NodeView& c : n.children(syntax::KindFamily::Pattern)) collect(c, kind, out);
}

void collect(const NodeView& written, RecordType kind, std::vector<RecordedName>& out) {
  const NodeView pat = look_through(written);
  switch (pat.kind()) {
    case SyntaxKind::IdentPat:
      // Only the name is taken and the children are not visited, so `x @ Some(y)` yields just `x`.
      if (auto name = pat.as<syntax::IdentPatView>()->name(); name && !name->empty())
        out.push_back({pat.tree->stream()[name->record().first_token], kind});
      break;
    case SyntaxKind::RefPat:
      // A reference passes `kind` on unchanged: `&x` keeps Value, while in `&(a, b)` the tuple
      // below switches it to Debug.
      collect_nested(pat, kind, out);
      break;
    case SyntaxKind::RecordPat:
      if (auto list = pat.as<syntax::RecordPatView>()->field_list())
        for (const NodeView& field : list->fields()) collect_nested(field, RecordType::Debug, out);
      break;
    case SyntaxKind::TuplePat:
    case SyntaxKind::TupleStructPat:
      collect_nested(pat, RecordType::Debug, out);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<RecordedName> param_names(const NodeView& pattern, RecordType kind) {
  std::vector<RecordedName> out;
  collect(pattern, kind, out);
  return out;
}

}  // namespace kelvo
