// The parts of parsed syntax that the expansion reads, found one way everywhere.
#pragma once

#include <string>

#include "platform/syntax/node.hpp"
#include "platform/syntax/views.hpp"

namespace kelvo {

// The text of a Name or NameRef node's identifier, `r#` included; empty for null.
std::string ident_text(const syntax::Node* name);
std::string ident_text(const syntax::NodeView& name);

// The node an invisible group stands for: a declarative macro's fragment (`$p:pat`, `$t:ty`,
// `$e:expr`) parses as a GroupPat, GroupType or GroupExpr around it, as deep as macros passed it on.
const syntax::Node& look_through(const syntax::Node& n);
syntax::NodeView look_through(syntax::NodeView n);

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
