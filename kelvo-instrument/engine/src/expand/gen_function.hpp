// The rewritten function: the signature reprinted as written, and a body that
// holds the inner attributes, the argument warnings and the instrumented body
// (a never-executed return for the declared type, then the user's body).
#pragma once

#include <string_view>

#include "platform/lex/token.hpp"
#include <optional>

#include "platform/syntax/views.hpp"
#include "src/attr/instrument_args.hpp"
#include "src/expand/maybe_item_fn.hpp"

namespace kelvo {

// `name` is the annotated function's name as text (a raw identifier keeps its
// `r#`), the span's default name. `known_self_type` is the path type found for
// an inner function's `_self` parameter, or none. Never fails.
TokenStream gen_function(const MaybeItemFnView& fn, InstrumentArgs args, std::string_view name,
                         const syntax::MaybeView<syntax::NodeView>& known_self_type);

}  // namespace kelvo
