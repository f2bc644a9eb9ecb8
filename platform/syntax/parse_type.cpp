/*
 * Answers both type parses and the lifetime parse with the cursor's `not supported yet` error,
 * reading no tokens.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_type(Cursor& cur) { return cur.error("not supported yet"); }
Result<Node> parse_type_no_bounds(Cursor& cur) { return cur.error("not supported yet"); }
Result<Node> parse_lifetime(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
