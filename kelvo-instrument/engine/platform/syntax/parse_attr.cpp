// Attributes (`#[...]`, `#![...]`) and raw token trees.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

bool at_outer_attr(const Cursor& cur) { return cur.at_punct('#') && cur.at_group(Delim::Bracket, 1); }
// The bracket sits one place further along than in the outer form, so `#![a]` never matches
// at_outer_attr, nor `#[a]` this test.
bool at_inner_attr(const Cursor& cur) {
  return cur.at_punct('#') && cur.at_punct('!', 1) && cur.at_group(Delim::Bracket, 2);
}

}  // namespace

Result<Node> parse_token_tree(Cursor& cur) {
  if (cur.eof() || !cur.at().is_open()) return cur.error("expected one of: parentheses, curly braces, square brackets");
  Node tt(SyntaxKind::TokenTree);
  std::size_t begin = cur.pos();
  // `end` is exclusive: for `[a(b)]` at 0 it is 6, so nested groups are copied flat, delimiters
  // included.
  std::size_t end = cur.stream().tree_end(begin);
  tt.children.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) tt.add(cur.stream()[i]);
  // The loop reads the stream directly and the cursor then jumps, so the tokens are added to the
  // step count here.
  cur.state().steps += end - begin;
  cur.reset(end);
  return tt;
}

Result<Node> parse_attr(Cursor& cur) {
  Node attr(SyntaxKind::Attr);
  KELVO_CHECK(cur.expect_punct('#', attr));
  // Optional, so both forms parse here; the callers' lookahead decides which one is taken.
  cur.eat_punct('!', attr);
  if (!cur.at_group(Delim::Bracket)) return cur.error("expected square brackets");
  KELVO_TRY(Node tt, parse_token_tree(cur));
  attr.add(std::move(tt));
  return attr;
}

Result<std::vector<Node>> parse_outer_attrs(Cursor& cur) {
  std::vector<Node> attrs;
  // A `#` that starts no outer attribute ends the list without an error and stays unconsumed.
  while (at_outer_attr(cur)) {
    KELVO_TRY(Node a, parse_attr(cur));
    attrs.push_back(std::move(a));
  }
  return attrs;
}

Result<std::vector<Node>> parse_inner_attrs(Cursor& cur) {
  std::vector<Node> attrs;
  while (at_inner_attr(cur)) {
    KELVO_TRY(Node a, parse_attr(cur));
    attrs.push_back(std::move(a));
  }
  return attrs;
}

}  // namespace kelvo::syntax
