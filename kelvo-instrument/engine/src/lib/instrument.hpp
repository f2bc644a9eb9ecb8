// The attribute macro `instrument`: the argument tokens and the item tokens
// in, the replacement tokens out. It never fails: every error leaves as
// compile-error tokens, and no exception escapes.
#pragma once

#include "platform/lex/token.hpp"

namespace kelvo {

TokenStream instrument(TokenStream args, TokenStream item);

}  // namespace kelvo
