/*
 * Finds the children of a syntax tree node and wraps them as views. The public overloads differ
 * only in the test they pass on: any kind, one kind or one family. Lists go through children_where
 * and first matches through first_where, while last_child does its own backward walk. The
 * accessors generated at the end are thin calls to these overloads.
 */
#include "platform/syntax/views.hpp"

namespace kelvo::syntax {
namespace {

// The children are met last to first: counted, then written from the back, in one allocation
// and with no list of all the children made on the way.
template <class Keep>
std::vector<NodeView> children_where(const NodeView& v, Keep keep) {
  const SyntaxTree& t = *v.tree;
  std::size_t n = 0;
  // The test runs twice for each child, here and in the walk below, and must answer the same both
  // times, or the writes would miss slots or run past the front of the vector.
  t.each_child_backward(v.id, [&](NodeId c) { n += keep(t.kind(c)) ? 1 : 0; });
  std::vector<NodeView> out(n);
  // Starts one past the end and steps down before each write. If A and C of the children A, B, C
  // are kept, n is 2: C lands in out[1], then A in out[0].
  NodeView* slot = out.data() + n;
  t.each_child_backward(v.id, [&](NodeId c) {
    if (keep(t.kind(c))) *--slot = NodeView{&t, c};
  });
  return out;
}

template <class Keep>
MaybeView<NodeView> first_where(const NodeView& v, Keep keep) {
  std::optional<NodeId> c = v.tree->first_child(v.id, keep);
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

MaybeView<NodeView> NodeView::first_child() const {
  return first_where(*this, [](SyntaxKind) { return true; });
}

MaybeView<NodeView> NodeView::first_child(SyntaxKind k) const {
  return first_where(*this, [k](SyntaxKind c) { return c == k; });
}

MaybeView<NodeView> NodeView::first_child(KindFamily f) const {
  return first_where(*this, [f](SyntaxKind c) { return kind_family(c) == f; });
}

MaybeView<NodeView> NodeView::last_child(SyntaxKind k) const {
  std::optional<NodeId> found;  // children are met last to first: the first match is the last
  tree->each_child_backward(id, [&](NodeId c) {
    // A match does not stop the walk, so without `!found` an earlier child would overwrite it.
    if (!found && tree->kind(c) == k) found = c;
  });
  if (!found) return std::nullopt;
  return NodeView{tree, *found};
}

// The accessors views.def declares: compiled here once, not in every file that reads a view.
#define KELVO_VIEW_BEGIN(K)
#define KELVO_VIEW_END(K)
// Empty because the header already gives these accessors their bodies; another here would be a
// redefinition.
#define KELVO_VIEW_WORD(K, accessor, word)
#define KELVO_VIEW_CHILDREN(K, accessor, Child)                                        \
  ViewList<KindView<SyntaxKind::Child>> KindView<SyntaxKind::K>::accessor() const { \
    return ViewList<KindView<SyntaxKind::Child>>(children(SyntaxKind::Child));       \
  }
#define KELVO_VIEW_CHILD(K, accessor, Child)                                             \
  MaybeView<KindView<SyntaxKind::Child>> KindView<SyntaxKind::K>::accessor() const { \
    MaybeView<NodeView> c = first_child(SyntaxKind::Child);                          \
    if (!c) return std::nullopt;                                                         \
    return KindView<SyntaxKind::Child>{*c};                                              \
  }
#define KELVO_VIEW_FAMILIES(K, accessor, Family)                   \
  std::vector<NodeView> KindView<SyntaxKind::K>::accessor() const { \
    return children(KindFamily::Family);                            \
  }
#define KELVO_VIEW_FAMILY(K, accessor, Family)                       \
  MaybeView<NodeView> KindView<SyntaxKind::K>::accessor() const { \
    return first_child(KindFamily::Family);                           \
  }
#include "platform/syntax/views.def"

}  // namespace kelvo::syntax
