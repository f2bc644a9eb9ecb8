/*
 * Looks up a node's direct children for `NodeView`. Each overload wraps its condition (everything,
 * one kind, one family) in a lambda and passes it to one of two templates: `children_where`
 * collects all matches, while `first_where` leaves the search to the tree and builds no vector.
 * The views returned share the tree pointer of the view they came from, so they are bound by the
 * same lifetime.
 */
#include "platform/syntax/views.hpp"

namespace kelvo::syntax {
namespace {

template <class Keep>
std::vector<NodeView> children_where(const NodeView& v, Keep keep) {
  std::vector<NodeView> out;
  for (NodeId c : v.tree->children(v.id))
    if (keep(v.tree->kind(c))) out.push_back(NodeView{v.tree, c});
  return out;
}

template <class Keep>
std::optional<NodeView> first_where(const NodeView& v, Keep keep) {
  std::optional<NodeId> c = v.tree->first_child(v.id, keep);
  // A node without children ends here too, just like one without a match.
  if (!c) return std::nullopt;
  return NodeView{v.tree, *c};
}

}  // namespace

std::vector<NodeView> NodeView::children() const {
  return children_where(*this, [](SyntaxKind) { return true; });
}

std::vector<NodeView> NodeView::children(SyntaxKind k) const {
  return children_where(*this, [k](SyntaxKind c) { return c == k; });
}

std::vector<NodeView> NodeView::children(KindFamily f) const {
  return children_where(*this, [f](SyntaxKind c) { return kind_family(c) == f; });
}

std::optional<NodeView> NodeView::first_child() const {
  return first_where(*this, [](SyntaxKind) { return true; });
}

std::optional<NodeView> NodeView::first_child(SyntaxKind k) const {
  return first_where(*this, [k](SyntaxKind c) { return c == k; });
}

std::optional<NodeView> NodeView::first_child(KindFamily f) const {
  return first_where(*this, [f](SyntaxKind c) { return kind_family(c) == f; });
}

}  // namespace kelvo::syntax
