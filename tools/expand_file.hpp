// The expander's walk over a whole file: every item that carries an outer
// `#[instrument]`, `#[kelvo::instrument]` or `#[::kelvo::instrument]` (bare
// or with a parenthesized argument list) is replaced by the macro's output,
// called as the compiler calls it, wherever the compiler would expand it;
// the output is expanded again. `cfg` and `cfg_attr` are not evaluated: an
// attribute inside `cfg_attr` is left as written.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// Names of functions to expand alone: each function item so named (`r#` or not), at the top
// level or nested in a module, an impl or trait block or a block, is written whole, one after
// the other in file order; one inside another that is written is not written again. Empty:
// the whole file.
using FnNames = std::vector<std::string>;

// Writes the expansion to `out` as it is made; without a macro, with `kelvo::instrument`.
// With names, the file must parse (see unknown_fns); else the functions before its error are
// the ones found.
void expand_file(const TokenStream& file, const AttributeMacro& macro, TokenSink& out, const FnNames& only = {});
void expand_file(const TokenStream& file, TokenSink& out, const FnNames& only = {});
TokenStream expand_file(const TokenStream& file, const AttributeMacro& macro, const FnNames& only = {});

// The names of `only` that no function of `file` has, in the order given; or the error where
// the file does not parse.
Result<FnNames> unknown_fns(const TokenStream& file, const FnNames& only);

}  // namespace kelvo::tools
