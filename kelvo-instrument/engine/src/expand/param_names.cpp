/*
 * Gathers bound identifiers by recursing through a pattern and appending to one shared vector,
 * which gives source order. The record kind travels down with the recursion until a compound
 * pattern replaces it with debug.
 */
#include "src/expand/param_names.hpp"

#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::Node;
using syntax::SyntaxKind;

// Declared ahead because this function and collect_nested call each other.
void collect(const Node& pat, RecordType kind, std::vector<RecordedName>& out);

// Walks every directly nested pattern of `n` (fields, elements) as debugged.
void collect_nested(const Node& n, std::vector<RecordedName>& out) {
  for (const auto& c : n.children)
    if (c.is_node() && syntax::is_pattern(c.node().kind)) collect(c.node(), RecordType::Debug, out);
}

void collect(const Node& written, RecordType kind, std::vector<RecordedName>& out) {
  const Node& pat = look_through(written);
  switch (pat.kind) {
    // The identifier's other children are not visited, so `x @ Some(y)` yields `x` alone.
    case SyntaxKind::IdentPat:
      if (const Node* name = pat.child(SyntaxKind::Name))
        if (const Token* t = name->first_token()) out.push_back({*t, kind});
      break;
    // A reference passes `kind` on unchanged: with Value, `&x` gives `x` as a value, while `&(a,
    // b)` reaches the tuple case and gives two debugged names.
    case SyntaxKind::RefPat:
      for (const auto& c : pat.children)
        if (c.is_node() && syntax::is_pattern(c.node().kind)) collect(c.node(), kind, out);
      break;
    case SyntaxKind::RecordPat:
      if (const Node* list = pat.child(SyntaxKind::RecordPatFieldList))
        for (const Node* field : list->children_of(SyntaxKind::RecordPatField)) collect_nested(*field, out);
      break;
    case SyntaxKind::TuplePat:
    case SyntaxKind::TupleStructPat:
      collect_nested(pat, out);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<RecordedName> param_names(const Node& pattern, RecordType kind) {
  std::vector<RecordedName> out;
  collect(pattern, kind, out);
  return out;
}

}  // namespace kelvo
