/*
 * Answers both pattern parses with the cursor's `not supported yet` error, reading no tokens.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_pattern(Cursor& cur) { return cur.error("not supported yet"); }
Result<Node> parse_pattern_no_top_alt(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
