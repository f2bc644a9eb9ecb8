// Typed read-only views of a SyntaxTree's nodes: a view is a tree and a node id;
// `KindView<K>` (`FnView`, `SignatureView`, ...) has the accessors views.def gives
// that kind, which find its children by kind or family. A view lives no longer than
// its tree.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/syntax/tree.hpp"

namespace kelvo::syntax {

// What an accessor for a child that may be missing returns: the child's view,
// or none (a view of no tree). Read as a std::optional is (a test, `*`, `->`);
// one small template rather than an optional of each view type, which every
// accessor and reader instantiated.
template <class V>
class MaybeView {
 public:
  MaybeView() = default;
  MaybeView(std::nullopt_t) {}
  MaybeView(V v) : v_(v) {}
  // A kind's view read as a plain one (`MaybeView<NodeView>` from `MaybeView<FnView>`).
  template <class U>
  MaybeView(const MaybeView<U>& o) {
    if (o) v_ = *o;
  }

  bool has_value() const { return v_.tree != nullptr; }
  explicit operator bool() const { return has_value(); }
  const V& operator*() const { return v_; }
  const V* operator->() const { return &v_; }

 private:
  V v_{};
};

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
  MaybeView<V> as() const {
    if (kind() != V::kKind) return std::nullopt;
    return V{{tree, id}};
  }
  // The children, in order; those of one kind; those of one family.
  std::vector<NodeView> children() const;
  std::vector<NodeView> children(SyntaxKind k) const;
  std::vector<NodeView> children(KindFamily f) const;
  // The first child; the first of one kind; the first of one family (nothing allocated).
  MaybeView<NodeView> first_child() const;
  MaybeView<NodeView> first_child(SyntaxKind k) const;
  MaybeView<NodeView> first_child(KindFamily f) const;
  // The last child of kind `k` (nothing allocated).
  MaybeView<NodeView> last_child(SyntaxKind k) const;
  // Whether the keyword `k` is one of the node's own tokens.
  bool has_word(Kw k) const { return tree->word(id, k).has_value(); }
};

// What an accessor for every child of a kind returns: the children, each read
// as view V; one vector type (of NodeView) serves every kind.
template <class V>
class ViewList {
 public:
  class Iterator {
   public:
    explicit Iterator(const NodeView* at) : at_(at) {}
    V operator*() const { return V{*at_}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    const NodeView* at_;
  };

  explicit ViewList(std::vector<NodeView> all) : all_(std::move(all)) {}

  std::size_t size() const { return all_.size(); }
  bool empty() const { return all_.empty(); }
  V operator[](std::size_t i) const { return V{all_[i]}; }
  V front() const { return V{all_.front()}; }
  V back() const { return V{all_.back()}; }
  Iterator begin() const { return Iterator{all_.data()}; }
  Iterator end() const { return Iterator{all_.data() + all_.size()}; }

 private:
  std::vector<NodeView> all_;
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
#define KELVO_VIEW_CHILD(K, accessor, Child) MaybeView<KindView<SyntaxKind::Child>> accessor() const;
#define KELVO_VIEW_CHILDREN(K, accessor, Child) ViewList<KindView<SyntaxKind::Child>> accessor() const;
#define KELVO_VIEW_FAMILY(K, accessor, Family) MaybeView<NodeView> accessor() const;
#define KELVO_VIEW_FAMILIES(K, accessor, Family) std::vector<NodeView> accessor() const;
#define KELVO_VIEW_WORD(K, accessor, word) \
  bool accessor() const { return has_word(Kw::word); }
#define KELVO_VIEW_END(K) \
  }                       \
  ;
#include "platform/syntax/views.def"

}  // namespace kelvo::syntax
