// The rewritten async wrapper: the outer function as written, the future it
// returns instrumented in place of the statement that makes it.
#pragma once

#include <string_view>

#include "platform/lex/token.hpp"
#include "src/attr/instrument_args.hpp"
#include "src/expand/async_info.hpp"

namespace kelvo {

// The outer function re-emitted with the target statement replaced by its
// instrumented form. `name` is the outer function's name text. Never fails.
TokenStream gen_async(const AsyncInfo& info, InstrumentArgs args, std::string_view name);

}  // namespace kelvo
