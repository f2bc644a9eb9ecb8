// The span of an instrumented function: the `::kelvo::span!` call with its
// target, parent, level, name and fields, and the follows-from loop.
#pragma once

#include "platform/lex/token.hpp"
#include <optional>

#include "platform/syntax/views.hpp"
#include "src/attr/instrument_args.hpp"

namespace kelvo {

// The span expression for a function with the parameter list `params` (none
// is an empty list). A `skip` name that no parameter shows gives, in its
// place, `compile_error!(...)` at that name. `args.fields` values are renamed
// in place (see IdentAndTypesRenamer) before they are printed.
TokenStream span_expr(const syntax::MaybeView<syntax::ParamListView>& params, InstrumentArgs& args,
                      const TokenStream& span_name, const TokenStream& level,
                      const syntax::MaybeView<syntax::NodeView>& known_self_type);

// `for cause in «follows_from» { __kelvo_attr_span.follows_from(cause); }`, or nothing.
TokenStream follows_from_stmt(const InstrumentArgs& args);

}  // namespace kelvo
