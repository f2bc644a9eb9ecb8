#include "src/expand/impl_trait_eraser.hpp"

#include "platform/syntax/walker.hpp"

namespace kelvo {
namespace {

class ImplTraitEraser : public syntax::Rewriter {
 public:
  syntax::Walk visit_type(syntax::NodeView type, std::optional<TokenStream>& replacement) override {
    if (type.kind() != syntax::SyntaxKind::ImplTraitType) return syntax::Walk::Continue;
    replacement.emplace();
    replacement->ident("_", type.span());
    return syntax::Walk::Skip;
  }
};

}  // namespace

TokenStream erase_impl_trait(const syntax::NodeView& ty) {
  // Most types hold no `impl Trait`: their nodes, one slice in postorder, show it with no walk made.
  const std::vector<syntax::NodeRecord>& nodes = ty.tree->records();
  bool erases = false;
  for (std::uint32_t i = ty.tree->subtree_begin(ty.id); i <= ty.id.index && !erases; ++i)
    erases = nodes[i].kind == syntax::SyntaxKind::ImplTraitType;
  if (!erases) return ty.tokens();
  ImplTraitEraser eraser;
  return syntax::rewritten(ty, eraser);
}

}  // namespace kelvo
