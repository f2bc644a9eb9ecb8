// Async wrappers: functions that are not `async` themselves but build and
// return a future (an async block, a boxed async block, or a boxed call of an
// inner `async fn`). The future is instrumented instead of the outer body.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/lex/token.hpp"
#include "platform/syntax/node.hpp"
#include "src/attr/instrument_args.hpp"

namespace kelvo {

enum class AsyncShape {
  InnerFunction,  // `Box::pin(inner(...))` with `async fn inner` declared in the body
  AsyncBlock,     // the returned expression is an async block, or one passed to `Box::pin`
};

// What `from_fn` found. It borrows from the outer function item, which must
// outlive it; `gen_async` consumes it.
struct AsyncInfo {
  const syntax::Node* outer_function = nullptr;  // the Fn item
  std::size_t target_index = 0;                  // position of the replaced statement in the body Block's children
  AsyncShape shape = AsyncShape::AsyncBlock;
  const syntax::Node* inner_function = nullptr;  // InnerFunction: the inner Fn item
  const syntax::Node* async_block = nullptr;     // AsyncBlock: the BlockExpr
  const syntax::Node* boxing_call = nullptr;     // AsyncBlock when boxed: the `Box::pin(...)` CallExpr
  std::optional<syntax::Node> self_type_path;    // InnerFunction: the type of its `_self` parameter

  bool boxed() const { return boxing_call != nullptr; }

  // The shape of a completely parsed function item, or nothing.
  static std::optional<AsyncInfo> from_fn(const syntax::Node& fn);
};

// The outer function re-emitted with the target statement replaced by its
// instrumented form. `name` is the outer function's name text. Never fails.
TokenStream gen_async(AsyncInfo info, InstrumentArgs args, std::string_view name);

}  // namespace kelvo
