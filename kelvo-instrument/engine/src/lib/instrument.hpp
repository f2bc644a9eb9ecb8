// The attribute macro `instrument`: the argument tokens and the item tokens
// in, the replacement tokens out. It never fails: every error leaves as
// compile-error tokens, and no exception escapes.
#pragma once

#include "platform/lex/token.hpp"

namespace kelvo {

// A reference in the answer names a tree of `args` or `item` when they are marked as the call's
// input (mark_call_input); the answer lives no longer than they do.
TokenStream instrument(const TokenStream& args, const TokenStream& item);

}  // namespace kelvo
