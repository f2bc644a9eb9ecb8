/*
 * Builds the text in one pass over the segments, adding `::` only between two of them, so a path
 * without segments gives an empty string.
 */
#include "src/expand/path_to_string.hpp"

#include "src/expand/syntax_parts.hpp"

namespace kelvo {

std::string path_to_string(const syntax::PathView& path) {
  auto segments = path.segments();
  std::string out;
  out.reserve(segments.size() * 5);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    out += ident_text(segments[i].name_ref());
    if (i + 1 < segments.size()) out += "::";
  }
  return out;
}

}  // namespace kelvo
