// An expression of the attribute's arguments (a field's value, `parent`, `follows_from`) as the
// expansion passes it on.
#pragma once

#include "platform/lex/token.hpp"
#include "platform/syntax/tree.hpp"

namespace kelvo {

// The tokens of expression `e`, its token trees from the call's input going as references to
// the compiler's own, so that macro fragments inside its groups keep their meaning. A fragment
// standing bare as an operand (`$v * 2` with `$v` being `1 + 2`) comes as an invisible group,
// which the compiler drops when a proc macro hands it on; such a group of a compound expression
// is made a parenthesis around the same contents.
TokenStream argument_expr(const syntax::SyntaxTree& tree, syntax::NodeId e);
// The same, every token copied: for the expansion to read and rewrite.
TokenStream argument_expr_copy(const syntax::SyntaxTree& tree, syntax::NodeId e);

}  // namespace kelvo
