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
  ImplTraitEraser eraser;
  return syntax::rewritten(ty, eraser);
}

}  // namespace kelvo
