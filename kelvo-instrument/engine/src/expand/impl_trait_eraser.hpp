// `impl Trait` is not allowed as the type of a `let` binding, so the
// never-executed return of an instrumented function names the declared return
// type with every `impl Trait` in it (at any depth) replaced by `_`.
#pragma once

#include "platform/syntax/node.hpp"

namespace kelvo {

// A copy of the type `ty` with each `impl Trait` type replaced by an inferred
// type `_` that carries the span of the `impl` it replaces.
syntax::Node erase_impl_trait(const syntax::Node& ty);

}  // namespace kelvo
