// A path as plain text: its segments' identifiers joined by `::`, without a
// leading `::`, generic arguments or a qualified self (`Vec::<u8>::new` gives
// `Vec::new`). Raw identifiers keep their `r#`.
#pragma once

#include <string>

#include "platform/syntax/views.hpp"

namespace kelvo {

std::string path_to_string(const syntax::PathView& path);

}  // namespace kelvo
