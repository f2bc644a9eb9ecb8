/*
 * Answers the path parse and both identifier parses with the cursor's `not supported yet` error,
 * reading no tokens.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_path(Cursor& cur, PathStyle) { return cur.error("not supported yet"); }
Result<Token> parse_ident(Cursor& cur) { return cur.error("not supported yet"); }
Result<Token> parse_ident_any(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
