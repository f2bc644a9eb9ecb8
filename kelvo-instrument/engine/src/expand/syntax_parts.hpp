// The parts of parsed syntax that the expansion reads, found one way everywhere.
#pragma once

#include <string>

#include "platform/syntax/node.hpp"

namespace kelvo {

// The text of a Name or NameRef node's identifier, `r#` included; empty for null.
std::string ident_text(const syntax::Node* name);

// A typed parameter `«pattern»: «type»` (attributes passed over).
struct TypedParam {
  const syntax::Node* pattern = nullptr;
  const syntax::Node* type = nullptr;
};
// The parts of a Param node; both null when it is not `pattern: type`.
TypedParam typed_param(const syntax::Node& param);

// The type a RefType refers to, or null.
const syntax::Node* referenced_type(const syntax::Node& ref);

}  // namespace kelvo
