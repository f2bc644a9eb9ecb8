// The instrumented body: the span, the optional error and return-value
// events, and the user's block wrapped to run inside the span (entered for a
// synchronous body, instrumenting the future for an asynchronous one).
#pragma once

#include <string_view>

#include "platform/lex/token.hpp"
#include <optional>

#include "platform/syntax/views.hpp"
#include "src/attr/instrument_args.hpp"
#include "src/expand/quote.hpp"

namespace kelvo {

// Writes the instrumented body into `out`. `block` is the body with its braces
// (a function's `{ fake return { body } }` made at the call site, or an async
// block as written), spliced into the output once; the template tokens around
// it carry `block_span`, the span of its first token. `params` is the
// ParamList whose parameters are recorded (none: no parameters); `name` the default span name.
void gen_block_into(TokenStream& out, const Splice& block, SpanId block_span,
                    const syntax::MaybeView<syntax::ParamListView>& params, bool as_future, InstrumentArgs args,
                    std::string_view name, const syntax::MaybeView<syntax::NodeView>& known_self_type);

}  // namespace kelvo
