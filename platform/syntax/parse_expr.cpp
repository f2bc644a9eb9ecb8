/*
 * Answers both expression parses with the cursor's `not supported yet` error, reading no tokens.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_expr(Cursor& cur, ExprContext) { return cur.error("not supported yet"); }
Result<Node> parse_block_expr(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
