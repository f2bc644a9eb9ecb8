// The call's input as references name it: token i of the input is token i of
// the arguments, then token i - args.size() of the item.
#pragma once

#include <cstddef>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"

namespace kelvo {

// Marks the two streams of a call as its input, so that the output may refer to them.
void mark_call_input(TokenStream& args, TokenStream& item);

// The stream holding input token `index` and the token's offset in it, or null when there is none.
const TokenStream* locate_input(const TokenStream& args, const TokenStream& item, std::size_t index,
                                std::size_t& offset);

// The input tree that the reference `ref` names: its stream and the offset of its first token,
// or null when it names no tree of this input (no such token, a closing delimiter, another span).
const TokenStream* referenced_tree(const Token& ref, const TokenStream& args, const TokenStream& item,
                                   std::size_t& offset);

// `out` with every reference replaced by the tokens of the input tree it names: what everything
// that reads an answer token by token sees. An error when a reference names none.
Result<TokenStream> resolve_refs(const TokenStream& out, const TokenStream& args, const TokenStream& item);

}  // namespace kelvo
