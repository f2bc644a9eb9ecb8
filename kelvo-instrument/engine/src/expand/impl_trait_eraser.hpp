// `impl Trait` is not allowed as the type of a `let` binding, so the
// never-executed return of an instrumented function names the declared return
// type with every `impl Trait` in it (at any depth) replaced by `_`.
#pragma once

#include "platform/lex/token.hpp"
#include "platform/syntax/views.hpp"

namespace kelvo {

// The tokens of the type `ty` with each `impl Trait` type replaced by an inferred
// type `_` that carries the span of the `impl` it replaces.
TokenStream erase_impl_trait(const syntax::NodeView& ty);

}  // namespace kelvo
