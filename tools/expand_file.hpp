// The expander's walk over a whole file: every item that carries an outer
// `#[instrument]`, `#[kelvo::instrument]` or `#[::kelvo::instrument]` (bare
// or with a parenthesized argument list) is replaced by the macro's output,
// called as the compiler calls it, wherever the compiler would expand it;
// the output is expanded again. `cfg` and `cfg_attr` are not evaluated: an
// attribute inside `cfg_attr` is left as written.
#pragma once

#include <functional>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/tree.hpp"
#include "tools/token_sink.hpp"

namespace kelvo::tools {

// An attribute macro: argument tokens and item tokens in, replacement out.
using AttributeMacro = std::function<TokenStream(TokenStream args, TokenStream item)>;

// Parses `file` as parse_file does, handing each element of the file's node (inner
// attributes, then items) to `each` as soon as it is parsed: only one item's tree is
// in memory at a time. Stops at the first error.
using ItemVisitor = std::function<void(const syntax::SyntaxTree&, syntax::NodeId)>;
Status for_each_item(const TokenStream& file, const ItemVisitor& each);

// Writes the expansion to `out` as it is made; without a macro, with `kelvo::instrument`.
void expand_file(const TokenStream& file, const AttributeMacro& macro, TokenSink& out);
void expand_file(const TokenStream& file, TokenSink& out);
TokenStream expand_file(const TokenStream& file, const AttributeMacro& macro);

}  // namespace kelvo::tools
