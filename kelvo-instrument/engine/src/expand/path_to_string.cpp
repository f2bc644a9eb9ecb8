/*
 * Joins the segments' own names; generic arguments drop out because only each segment's NameRef is
 * read.
 */
#include "src/expand/path_to_string.hpp"

#include "src/expand/syntax_parts.hpp"

namespace kelvo {

using syntax::Node;
using syntax::SyntaxKind;

std::string path_to_string(const Node& path) {
  auto segments = path.children_of(SyntaxKind::PathSegment);
  std::string out;
  // Merely a capacity guess; longer names still fit.
  out.reserve(segments.size() * 5);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    out += ident_text(segments[i]->child(SyntaxKind::NameRef));
    if (i + 1 < segments.size()) out += "::";
  }
  return out;
}

}  // namespace kelvo
