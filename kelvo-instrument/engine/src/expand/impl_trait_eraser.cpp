/*
 * Erases on a copy of the type, descending through other types until an `impl Trait` node is
 * replaced whole.
 */
#include "src/expand/impl_trait_eraser.hpp"

#include "platform/syntax/walker.hpp"

namespace kelvo {
namespace {

using syntax::Node;
using syntax::SyntaxKind;

class ImplTraitEraser : public syntax::Walker {
 public:
  syntax::Walk visit_type(Node& type) override {
    if (type.kind != SyntaxKind::ImplTraitType) return syntax::Walk::Continue;
    Node infer(SyntaxKind::InferType);
    // The span has to be read before `type` is overwritten below.
    infer.add(Token::ident("_", type.span()));
    type = std::move(infer);
    return syntax::Walk::Skip;
  }
};

}  // namespace

Node erase_impl_trait(const Node& ty) {
  Node copy = ty;
  ImplTraitEraser eraser;
  syntax::walk(copy, eraser);
  return copy;
}

}  // namespace kelvo
