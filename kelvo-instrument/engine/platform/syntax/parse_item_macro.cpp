// Macro definitions (`macro_rules!`, `macro`) and macro invocations.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {

Result<NodeId> parse_macro_call_rest(Cursor& cur, NodeId path) {
  // Only after the path has been read can the `!` show that it belongs to a call, so the call node
  // is opened around a path that is already complete.
  Open call = cur.open_before(path, SyntaxKind::MacroCall);
  KELVO_CHECK(cur.expect_punct('!'));
  KELVO_CHECK(parse_token_tree(cur));
  return cur.complete(call);
}

Result<NodeId> parse_macro_rules(Cursor& cur, Open item) {
  item.kind = SyntaxKind::MacroRules;
  cur.bump();  // `macro_rules`
  // Neither bump needs a check: item_kind_at answers MacroRules only after it has seen
  // `macro_rules`, `!` and an identifier in a row.
  cur.bump();  // `!`
  // Any identifier names a macro: `try` is one in old editions.
  Open name = cur.open(SyntaxKind::Name);
  KELVO_CHECK(parse_ident_any(cur));
  cur.complete(name);
  // Noted before the token tree is consumed. `macro_rules! m (...)` must end in `;`, while after
  // braces a `;` is merely taken if present.
  bool braced = cur.at_group(Delim::Brace);
  KELVO_CHECK(parse_token_tree(cur));
  if (!braced) KELVO_CHECK(cur.expect_punct(';'));
  else cur.eat_punct(';');
  return cur.complete(item);
}

Result<NodeId> parse_macro_def(Cursor& cur, Open item) {
  item.kind = SyntaxKind::MacroDef;
  cur.bump();  // `macro`
  KELVO_CHECK(parse_name(cur));
  // With parentheses there are two trees, `macro m($x:expr) { $x }`; without them the braces hold
  // the rules, `macro m { () => {} }`.
  if (cur.at_group(Delim::Paren)) {
    KELVO_CHECK(parse_token_tree(cur));
  }
  if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  KELVO_CHECK(parse_token_tree(cur));
  return cur.complete(item);
}

Result<NodeId> parse_macro_item(Cursor& cur, Open item) {
  if (!at_path_start(cur) || cur.at_punct('<')) return cur.error(diagnostic<Diag::ExpectedItem>());
  KELVO_TRY(NodeId path, parse_path(cur, PathStyle::Mod));
  if (!cur.at_punct('!')) return cur.error(diagnostic<Diag::Expected>("!"));
  KELVO_TRY(NodeId call, parse_macro_call_rest(cur, path));
  // The call has just ended, so the token before the cursor closes its token tree: `}` for `m! { x
  // }`, which needs no `;`.
  bool braced = cur.stream()[cur.pos() - 1].is_close() && cur.stream()[cur.pos() - 1].delim() == Delim::Brace;
  cur.dissolve(call);  // the item is the call, with the item's attributes
  if (!braced) KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(item);
}

}  // namespace kelvo::syntax
