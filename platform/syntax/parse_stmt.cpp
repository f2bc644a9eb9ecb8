/*
 * Answers the block parse with the cursor's `not supported yet` error.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_block(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
