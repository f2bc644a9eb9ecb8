// For tests of the syntax tree, and compiled only into them: a kind's name and the
// structural equality of two subtrees.
#pragma once

#include <string_view>

#include "platform/syntax/tree.hpp"

namespace kelvo::syntax {

std::string_view kind_name(SyntaxKind k);

// Structural equality of two subtrees: the same kinds, the same tokens in the same
// nodes; spans ignored.
bool structurally_equal(const SyntaxTree& ta, NodeId a, const SyntaxTree& tb, NodeId b);

}  // namespace kelvo::syntax
