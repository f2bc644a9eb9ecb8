// Values a declarative macro passed on (`$l:literal`, `$p:path`, `$e:expr`, `$m:meta`) arrive
// in invisible groups. The argument grammar reads the inside as if it were written out there,
// so an error points at the user's token inside the group, never at the group.
#pragma once

#include "platform/syntax/cursor.hpp"

namespace kelvo {

// `parse(cur)`, or, at an invisible group (as deep as macros passed it on), `parse` over its
// inside, which it must use up.
template <class Parse>
auto parse_through_groups(syntax::Cursor& cur, Parse parse) -> decltype(parse(cur)) {
  if (!cur.at_group(Delim::None)) return parse(cur);
  syntax::DepthGuard guard(cur);
  if (!guard.ok()) return syntax::DepthGuard::too_deep(cur);
  syntax::Cursor inner = cur.enter_group();
  auto value = parse_through_groups(inner, parse);
  if (value.ok() && !inner.eof()) return inner.error(diagnostic<Diag::UnexpectedToken>());
  return value;
}

}  // namespace kelvo
