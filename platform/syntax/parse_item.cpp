/*
 * Answers the item, signature and visibility parses with the cursor's `not supported yet` error;
 * the two given a whole token stream set up their own cursor first. `opt_visibility` instead
 * reports that nothing was found, without an error.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

Result<Node> parse_file(const TokenStream& ts) {
  ParseState st;
  Cursor cur(ts, st);
  return cur.error("not supported yet");
}
Result<Node> parse_fn_item(const TokenStream& ts) {
  ParseState st;
  Cursor cur(ts, st);
  return cur.error("not supported yet");
}
Result<Node> parse_item(Cursor& cur) { return cur.error("not supported yet"); }
std::optional<Node> opt_visibility(Cursor&) { return std::nullopt; }
Result<Node> parse_visibility_or_error(Cursor& cur) { return cur.error("not supported yet"); }
Result<Node> parse_signature(Cursor& cur) { return cur.error("not supported yet"); }

}  // namespace kelvo::syntax
