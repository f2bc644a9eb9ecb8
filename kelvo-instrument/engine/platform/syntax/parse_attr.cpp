// Attributes (`#[...]`, `#![...]`) and raw token trees.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

// Looks ahead by token trees and consumes nothing. In `#![x]` tree 1 is `!`, not a bracket group,
// so inner attributes do not match.
bool at_outer_attr(const Cursor& cur) { return cur.at_punct('#') && cur.at_group(Delim::Bracket, 1); }
bool at_inner_attr(const Cursor& cur) {
  return cur.at_punct('#') && cur.at_punct('!', 1) && cur.at_group(Delim::Bracket, 2);
}

}  // namespace

Result<NodeId> parse_token_tree(Cursor& cur) {
  if (cur.eof() || !cur.at().is_open()) return cur.error(diagnostic<Diag::ExpectedAnyGroup>());
  Open tt = cur.open(SyntaxKind::TokenTree);
  cur.bump_tree();
  return cur.complete(tt);
}

Result<NodeId> parse_attr(Cursor& cur) {
  Open attr = cur.open(SyntaxKind::Attr);
  KELVO_CHECK(cur.expect_punct('#'));
  cur.eat_punct('!');
  // Checked here because parse_token_tree takes a group of any delimiter and would accept `#(x)`.
  if (!cur.at_group(Delim::Bracket)) return cur.error(diagnostic<Diag::ExpectedSquareBrackets>());
  KELVO_CHECK(parse_token_tree(cur));
  return cur.complete(attr);
}

Result<std::size_t> parse_outer_attrs(Cursor& cur) {
  std::size_t count = 0;
  // For `#[a] #[b] x` the count is 2 and the cursor stops at `x`; parse_prefix widens its node
  // over the attributes only when the count is nonzero.
  for (; at_outer_attr(cur); ++count) KELVO_CHECK(parse_attr(cur));
  return count;
}

Status parse_inner_attrs(Cursor& cur) {
  while (at_inner_attr(cur)) KELVO_CHECK(parse_attr(cur));
  return ok_status();
}

}  // namespace kelvo::syntax
