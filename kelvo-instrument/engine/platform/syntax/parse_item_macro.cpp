// Macro definitions (`macro_rules!`, `macro`) and macro invocations.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {

Result<Node> parse_macro_call_rest(Cursor& cur, Node path) {
  Node call(SyntaxKind::MacroCall);
  call.add(std::move(path));
  KELVO_CHECK(cur.expect_punct('!', call));
  KELVO_TRY(Node body, parse_token_tree(cur));
  call.add(std::move(body));
  return call;
}

Result<Node> parse_macro_rules(Cursor& cur, Node item) {
  item.kind = SyntaxKind::MacroRules;
  cur.bump_into(item);  // `macro_rules`
  cur.bump_into(item);  // `!`
  // Any identifier names a macro: `try` is one in old editions.
  KELVO_TRY(Token ident, parse_ident_any(cur));
  Node name(SyntaxKind::Name);
  name.add(std::move(ident));
  item.add(std::move(name));
  bool braced = cur.at_group(Delim::Brace);
  KELVO_TRY(Node body, parse_token_tree(cur));
  item.add(std::move(body));
  if (!braced) KELVO_CHECK(cur.expect_punct(';', item));
  else cur.eat_punct(';', item);
  return item;
}

Result<Node> parse_macro_def(Cursor& cur, Node item) {
  item.kind = SyntaxKind::MacroDef;
  cur.bump_into(item);  // `macro`
  KELVO_TRY(Node name, parse_name(cur));
  item.add(std::move(name));
  if (cur.at_group(Delim::Paren)) {
    KELVO_TRY(Node params, parse_token_tree(cur));
    item.add(std::move(params));
  }
  if (!cur.at_group(Delim::Brace)) return cur.error("expected curly braces");
  KELVO_TRY(Node body, parse_token_tree(cur));
  item.add(std::move(body));
  return item;
}

Result<Node> parse_macro_item(Cursor& cur, Node item) {
  if (!at_path_start(cur) || cur.at_punct('<')) return cur.error("expected item");
  KELVO_TRY(Node path, parse_path(cur, PathStyle::Mod));
  if (!cur.at_punct('!')) return cur.error("expected `!`");
  KELVO_TRY(Node call, parse_macro_call_rest(cur, std::move(path)));
  for (auto& c : call.children) item.children.push_back(std::move(c));
  bool braced = item.children.back().is_node() &&
                item.children.back().node().first_token()->is_open(Delim::Brace);
  if (!braced) KELVO_CHECK(cur.expect_punct(';', item));
  return item;
}

}  // namespace kelvo::syntax
