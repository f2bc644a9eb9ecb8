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

}  // namespace kelvo::syntax
