/*
 * Answers both attribute parses with the cursor's `not supported yet` error, reading no token.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<std::vector<Node>> parse_outer_attrs(Cursor& cur) { return cur.error("not supported yet"); }
Result<std::vector<Node>> parse_inner_attrs(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
