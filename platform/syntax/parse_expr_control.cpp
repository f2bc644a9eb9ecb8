// Control flow: `if` (with `let` chains), `match`, loops and labels, and the
// rule for which expressions are block-like.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax::expr {
namespace {

// The condition of `if` and `while`: no struct literal at the top, `let` allowed in `&&` chains.
Result<Node> parse_condition(Cursor& cur) {
  Restrictions r;
  // In `if x == S { }` the brace must open the body, not a literal of `S`.
  r.no_struct = r.allow_let = true;
  return parse_expr_with(cur, r);
}

Status add_block(Cursor& cur, Node& n) {
  KELVO_TRY(Node block, parse_block(cur));
  n.add(std::move(block));
  return ok_status();
}

// One arm: `pattern [if guard] => body [,]`.
Result<Node> parse_arm(Cursor& cur) {
  Node arm(SyntaxKind::MatchArm);
  KELVO_TRY(std::vector<Node> attrs, parse_outer_attrs(cur));
  for (Node& a : attrs) arm.add(std::move(a));
  KELVO_TRY(Node pat, parse_pattern(cur));
  arm.add(std::move(pat));
  if (cur.at_word("if")) {
    Node guard(SyntaxKind::MatchGuard);
    guard.add(cur.bump());
    // The guard may hold `let` but needs no struct restriction, since `=>` and not a brace comes
    // after it.
    Restrictions r;
    r.allow_let = true;
    KELVO_TRY(Node cond, parse_expr_with(cur, r));
    guard.add(std::move(cond));
    arm.add(std::move(guard));
  }
  KELVO_CHECK(cur.expect_op("=>", arm));
  Restrictions body_r;
  body_r.stmt = true;
  KELVO_TRY(Node body, parse_expr_with(cur, body_r));
  // Must be asked before the body is moved into the arm.
  bool block_like = is_block_like(body);
  arm.add(std::move(body));
  // The comma is tried first, so one after a block-like body is taken too. It may be missing after
  // such a body or at the end of the arms: `A => {} B => 1` passes, `A => 1 B => 2` is an error.
  if (!cur.eat_punct(',', arm) && !block_like && !cur.eof()) return cur.error("expected `,`");
  return arm;
}

}  // namespace

// `e` may already hold a label, which then stays ahead of the block.
Result<Node> finish_block_expr(Cursor& cur, Node e) {
  KELVO_CHECK(add_block(cur, e));
  return e;
}

Result<Node> parse_if(Cursor& cur) {
  // Each `else if` calls this function again, so a long chain uses up depth just as nesting does.
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node n(SyntaxKind::IfExpr);
  n.add(cur.bump());
  KELVO_TRY(Node cond, parse_condition(cur));
  n.add(std::move(cond));
  KELVO_CHECK(add_block(cur, n));
  if (!cur.eat_word("else", n)) return n;
  if (cur.at_word("if")) {
    // The chain nests: in `if a {} else if b {}` the second `IfExpr` is the last child of the
    // first.
    KELVO_TRY(Node next, parse_if(cur));
    n.add(std::move(next));
    return n;
  }
  KELVO_TRY(Node otherwise, finish_block_expr(cur, Node(SyntaxKind::BlockExpr)));
  n.add(std::move(otherwise));
  return n;
}

Result<Node> parse_match(Cursor& cur) {
  Node n(SyntaxKind::MatchExpr);
  n.add(cur.bump());
  Restrictions r;
  // Keeps the brace after the scrutinee for the arm list.
  r.no_struct = true;
  KELVO_TRY(Node scrutinee, parse_expr_with(cur, r));
  n.add(std::move(scrutinee));
  Node arms(SyntaxKind::MatchArmList);
  KELVO_TRY(Cursor in, cur.expect_group(Delim::Brace, arms));
  KELVO_TRY(std::vector<Node> attrs, parse_inner_attrs(in));
  for (Node& a : attrs) arms.add(std::move(a));
  while (!in.eof()) {
    KELVO_TRY(Node arm, parse_arm(in));
    arms.add(std::move(arm));
  }
  // Comes after the last arm, when `in` has reached its end.
  cur.close_group(in, arms);
  n.add(std::move(arms));
  return n;
}

// The caller must have seen a lifetime followed by `:`. The label becomes the first child of the
// loop or block it names.
Result<Node> parse_labeled(Cursor& cur) {
  Node label(SyntaxKind::Label);
  KELVO_TRY(Node lifetime, parse_lifetime(cur));
  label.add(std::move(lifetime));
  label.add(cur.bump());  // the `:` that at_label saw
  if (cur.at_word("loop") || cur.at_word("while") || cur.at_word("for")) return parse_loop_like(cur, std::move(label));
  if (!cur.at_group(Delim::Brace)) return cur.error("expected `while`, `for`, `loop` or `{` after a label");
  Node e(SyntaxKind::BlockExpr);
  e.add(std::move(label));
  return finish_block_expr(cur, std::move(e));
}

Result<Node> parse_loop_like(Cursor& cur, std::optional<Node> label) {
  // Whatever is not `loop` or `while` is taken as `for`, and the word is consumed unchecked below,
  // so callers must test for the three words first.
  SyntaxKind k = cur.at_word("loop") ? SyntaxKind::LoopExpr
                 : cur.at_word("while") ? SyntaxKind::WhileExpr
                                        : SyntaxKind::ForExpr;
  Node n(k);
  if (label) n.add(std::move(*label));
  n.add(cur.bump());
  if (k == SyntaxKind::WhileExpr) {
    KELVO_TRY(Node cond, parse_condition(cur));
    n.add(std::move(cond));
  } else if (k == SyntaxKind::ForExpr) {
    KELVO_TRY(Node pat, parse_pattern(cur));
    n.add(std::move(pat));
    KELVO_CHECK(cur.expect_word("in", n));
    Restrictions r;
    // As in `while`, the next brace belongs to the loop body.
    r.no_struct = true;
    KELVO_TRY(Node iter, parse_expr_with(cur, r));
    n.add(std::move(iter));
  }
  KELVO_CHECK(add_block(cur, n));
  return n;
}

// Decides whether a match arm may go without its comma: `A => {} B => 1` may, `A => async {} B =>
// 1` may not.
bool is_block_like(const Node& e) {
  switch (e.kind) {
    case SyntaxKind::IfExpr: case SyntaxKind::MatchExpr: case SyntaxKind::LoopExpr:
    case SyntaxKind::WhileExpr: case SyntaxKind::ForExpr:
      return true;
    case SyntaxKind::BlockExpr:
      return e.word("async") == nullptr;  // an async block is an ordinary operand
    default:
      return false;
  }
}

}  // namespace kelvo::syntax::expr
