// The parts of parsed syntax that the expansion reads, found one way everywhere.
#pragma once

#include <optional>
#include <string>

#include "platform/syntax/views.hpp"

namespace kelvo {

// The text of a Name or NameRef node's identifier, `r#` included; empty for none.
std::string ident_text(const syntax::MaybeView<syntax::NodeView>& name);

// The node an invisible group stands for: a declarative macro's fragment (`$p:pat`, `$t:ty`,
// `$e:expr`) parses as a GroupPat, GroupType or GroupExpr around it, as deep as macros passed it on.
syntax::NodeView look_through(syntax::NodeView n);

// A typed parameter `«pattern»: «type»` (attributes passed over).
struct TypedParam {
  syntax::MaybeView<syntax::NodeView> pattern;
  syntax::MaybeView<syntax::NodeView> type;
};
// The parts of a Param node; both empty when it is not `pattern: type`.
TypedParam typed_param(const syntax::NodeView& param);

// Whether a parameter (a Param or SelfParam) carries `#[cfg(...)]` or `#[cfg_attr(...)]`: the macro
// cannot tell whether the compiler keeps it.
bool cfg_gated(const syntax::NodeView& param);

}  // namespace kelvo
