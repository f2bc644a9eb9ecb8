/*
 * Answers both generics parses with the cursor's `not supported yet` error, reading no tokens.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_generic_params(Cursor& cur) { return cur.error("not supported yet"); }
Result<Node> parse_where_clause(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
