// Async wrappers: functions that are not `async` themselves but build and
// return a future (an async block, a boxed async block, or a boxed call of an
// inner `async fn`). The future is instrumented instead of the outer body.
#pragma once

#include <optional>

#include "platform/syntax/views.hpp"

namespace kelvo {

enum class AsyncShape {
  InnerFunction,  // `Box::pin(inner(...))` with `async fn inner` declared in the body
  AsyncBlock,     // the returned expression is an async block, or one passed to `Box::pin`
};

// What `from_fn` found. It views the outer function item's tree, which must
// outlive it; `gen_async` (gen_async.hpp) consumes it.
struct AsyncInfo {
  syntax::FnView outer_function;
  syntax::NodeView target;  // the replaced statement of the body: the returned one, or the inner Fn item
  AsyncShape shape = AsyncShape::AsyncBlock;
  syntax::MaybeView<syntax::FnView> inner_function;       // InnerFunction
  syntax::MaybeView<syntax::BlockExprView> async_block;  // AsyncBlock
  syntax::MaybeView<syntax::CallExprView> boxing_call;   // AsyncBlock when boxed: the `Box::pin(...)` call
  syntax::MaybeView<syntax::NodeView> self_type_path;    // InnerFunction: the type of its `_self` parameter

  bool boxed() const { return boxing_call.has_value(); }

  // The shape of a completely parsed function item, or nothing.
  static std::optional<AsyncInfo> from_fn(const syntax::FnView& fn);
};

}  // namespace kelvo
