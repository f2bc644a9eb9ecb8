// Typed read-only views of a SyntaxTree's nodes: a view is a tree and a node id;
// `KindView<K>` (`FnView`, `SignatureView`, ...) has the accessors views.def gives
// that kind, which find its children by kind or family. A view lives no longer than
// its tree.
#pragma once

#include <optional>
#include <vector>

#include "platform/syntax/tree.hpp"

namespace kelvo::syntax {

struct NodeView {
  const SyntaxTree* tree = nullptr;
  NodeId id;

  SyntaxKind kind() const { return tree->kind(id); }
  SpanId span() const { return tree->span(id); }
  TokenStream tokens() const { return tree->tokens(id); }
  const NodeRecord& record() const { return (*tree)[id]; }
  bool empty() const { return record().first_token == record().token_end; }
  // The view of kind `V`, when the node is of that kind.
  template <class V>
  std::optional<V> as() const {
    if (kind() != V::kKind) return std::nullopt;
    return V{{tree, id}};
  }
  // The children, in order; those of one kind; those of one family.
  std::vector<NodeView> children() const;
  std::vector<NodeView> children(SyntaxKind k) const;
  std::vector<NodeView> children(KindFamily f) const;
  // The first child; the first of one kind; the first of one family (nothing allocated).
  std::optional<NodeView> first_child() const;
  std::optional<NodeView> first_child(SyntaxKind k) const;
  std::optional<NodeView> first_child(KindFamily f) const;
  // Whether the keyword `k` is one of the node's own tokens.
  bool has_word(Kw k) const { return tree->word(id, k).has_value(); }
};

inline NodeView view(const SyntaxTree& t, NodeId n) { return NodeView{&t, n}; }

// A node of kind K; the kinds views.def names have their accessors.
template <SyntaxKind K>
struct KindView : NodeView {
  static constexpr SyntaxKind kKind = K;
};

#define KELVO_VIEW_CHILD(K, accessor, Child)
#define KELVO_VIEW_CHILDREN(K, accessor, Child)
#define KELVO_VIEW_FAMILY(K, accessor, Family)
#define KELVO_VIEW_FAMILIES(K, accessor, Family)
#define KELVO_VIEW_WORD(K, accessor, word)
#define KELVO_VIEW_END(K)
#define KELVO_VIEW_BEGIN(K) \
  template <>               \
  struct KindView<SyntaxKind::K>;
#include "platform/syntax/views.def"

#define KELVO_VIEW_BEGIN(K)                   \
  using K##View = KindView<SyntaxKind::K>;    \
  template <>                                 \
  struct KindView<SyntaxKind::K> : NodeView { \
    static constexpr SyntaxKind kKind = SyntaxKind::K;
#define KELVO_VIEW_CHILD(K, accessor, Child) std::optional<KindView<SyntaxKind::Child>> accessor() const;
#define KELVO_VIEW_CHILDREN(K, accessor, Child) std::vector<KindView<SyntaxKind::Child>> accessor() const;
#define KELVO_VIEW_FAMILY(K, accessor, Family) std::optional<NodeView> accessor() const;
#define KELVO_VIEW_FAMILIES(K, accessor, Family) std::vector<NodeView> accessor() const;
#define KELVO_VIEW_WORD(K, accessor, word) \
  bool accessor() const { return has_word(Kw::word); }
#define KELVO_VIEW_END(K) \
  }                       \
  ;
#include "platform/syntax/views.def"

}  // namespace kelvo::syntax
