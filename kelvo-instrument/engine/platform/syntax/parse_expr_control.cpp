// Control flow: `if` (with `let` chains), `match`, loops and labels, and the
// rule for which expressions are block-like.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax::expr {
namespace {

// The condition of `if` and `while`: no struct literal at the top, `let` allowed in `&&` chains.
constexpr Restrictions kCondition{.no_struct = true, .allow_let = true};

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
  if (cur.at(Kw::If)) {
    Node guard(SyntaxKind::MatchGuard);
    guard.add(cur.bump());
    KELVO_CHECK(add_expr(cur, guard, Restrictions{.allow_let = true}));
    arm.add(std::move(guard));
  }
  KELVO_CHECK(cur.expect(Op::FatArrow, arm));
  KELVO_TRY(Node body, parse_expr_with(cur, Restrictions{.stmt = true}));
  bool block_like = is_block_like(body);
  arm.add(std::move(body));
  if (!cur.eat_punct(',', arm) && !block_like && !cur.eof()) return cur.error("expected `,`");
  return arm;
}

}  // namespace

Result<Node> finish_block_expr(Cursor& cur, Node e) {
  KELVO_CHECK(add_block(cur, e));
  return e;
}

Result<Node> parse_if(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node n(SyntaxKind::IfExpr);
  n.add(cur.bump());
  KELVO_CHECK(add_expr(cur, n, kCondition));
  KELVO_CHECK(add_block(cur, n));
  if (!cur.eat(Kw::Else, n)) return n;
  if (cur.at(Kw::If)) {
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
  KELVO_CHECK(add_expr(cur, n, Restrictions{.no_struct = true}));
  Node arms(SyntaxKind::MatchArmList);
  KELVO_CHECK(parse_braced_entries(cur, arms, parse_arm));
  n.add(std::move(arms));
  return n;
}

Result<Node> parse_labeled(Cursor& cur) {
  Node label(SyntaxKind::Label);
  KELVO_TRY(Node lifetime, parse_lifetime(cur));
  label.add(std::move(lifetime));
  label.add(cur.bump());  // the `:` that at_label saw
  if (cur.at(Kw::Loop) || cur.at(Kw::While) || cur.at(Kw::For)) return parse_loop_like(cur, std::move(label));
  if (!cur.at_group(Delim::Brace)) return cur.error("expected `while`, `for`, `loop` or `{` after a label");
  Node e(SyntaxKind::BlockExpr);
  e.add(std::move(label));
  return finish_block_expr(cur, std::move(e));
}

Result<Node> parse_loop_like(Cursor& cur, std::optional<Node> label) {
  SyntaxKind k = cur.at(Kw::Loop) ? SyntaxKind::LoopExpr
                 : cur.at(Kw::While) ? SyntaxKind::WhileExpr
                                        : SyntaxKind::ForExpr;
  Node n(k);
  if (label) n.add(std::move(*label));
  n.add(cur.bump());
  if (k == SyntaxKind::WhileExpr) {
    KELVO_CHECK(add_expr(cur, n, kCondition));
  } else if (k == SyntaxKind::ForExpr) {
    KELVO_TRY(Node pat, parse_pattern(cur));
    n.add(std::move(pat));
    KELVO_CHECK(cur.expect(Kw::In, n));
    KELVO_CHECK(add_expr(cur, n, Restrictions{.no_struct = true}));
  }
  KELVO_CHECK(add_block(cur, n));
  return n;
}

bool is_block_like(const Node& e) {
  switch (e.kind) {
    case SyntaxKind::IfExpr: case SyntaxKind::MatchExpr: case SyntaxKind::LoopExpr:
    case SyntaxKind::WhileExpr: case SyntaxKind::ForExpr:
      return true;
    case SyntaxKind::BlockExpr:
      return e.word(Kw::Async) == nullptr;  // an async block is an ordinary operand
    case SyntaxKind::GroupExpr:  // a macro's `$b:block` is still a block
      return e.first_node() != nullptr && is_block_like(*e.first_node());
    default:
      return false;
  }
}

}  // namespace kelvo::syntax::expr
