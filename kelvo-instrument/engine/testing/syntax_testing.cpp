/*
 * Names syntax kinds from a shared definition list, and compares two subtrees first by their node
 * records and then by their tokens.
 */
#include "testing/syntax_testing.hpp"

namespace kelvo::syntax {

std::string_view kind_name(SyntaxKind k) {
  switch (k) {
#define KELVO_SYNTAX_KIND(name, family) \
  case SyntaxKind::name: return #name;
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
  }
  // Reached only by a value that the .def list does not name.
  return "?";
}

bool structurally_equal(const SyntaxTree& ta, NodeId a, const SyntaxTree& tb, NodeId b) {
  const NodeRecord& ra = ta[a];
  const NodeRecord& rb = tb[b];
  if (ra.size != rb.size || ra.token_end - ra.first_token != rb.token_end - rb.first_token) return false;
  // The same shape: node by node, the same kind over the same tokens relative to the root.
  std::uint32_t ia = ta.subtree_begin(a), ib = tb.subtree_begin(b);
  // Offsets count from each root: a node over tokens 12 to 15 under a root at 10 matches one over
  // 2 to 5 under a root at 0.
  for (std::uint32_t k = 0; k < ra.size; ++k) {
    const NodeRecord& x = ta.records()[ia + k];
    const NodeRecord& y = tb.records()[ib + k];
    if (x.kind != y.kind || x.size != y.size || x.first_token - ra.first_token != y.first_token - rb.first_token ||
        x.token_end - ra.first_token != y.token_end - rb.first_token)
      return false;
  }
  for (std::uint32_t k = 0; k < ra.token_end - ra.first_token; ++k)
    if (!ta.stream()[ra.first_token + k].same_but_span(tb.stream()[rb.first_token + k])) return false;
  return true;
}

}  // namespace kelvo::syntax
