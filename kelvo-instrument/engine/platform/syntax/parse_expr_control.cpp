// Control flow: `if` (with `let` chains), `match`, loops and labels, and the
// rule for which expressions are block-like.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax::expr {
namespace {

// The condition of `if` and `while`: no struct literal at the top, `let` allowed in `&&` chains.
constexpr Restrictions kCondition{.no_struct = true, .allow_let = true};

// One arm: `pattern [if guard] => body [,]`.
Result<NodeId> parse_arm(Cursor& cur) {
  Open arm = cur.open(SyntaxKind::MatchArm);
  KELVO_CHECK(parse_outer_attrs(cur));
  KELVO_CHECK(parse_pattern(cur));
  if (cur.at(Kw::If)) {
    Open guard = cur.open(SyntaxKind::MatchGuard);
    cur.bump();
    KELVO_CHECK(parse_expr_with(cur, Restrictions{.allow_let = true}));
    cur.complete(guard);
  }
  KELVO_CHECK(cur.expect(Op::FatArrow));
  KELVO_TRY(NodeId body, parse_expr_with(cur, Restrictions{.stmt = true}));
  bool block_like = is_block_like(cur.tree(), body);
  if (!cur.eat_punct(',') && !block_like && !cur.eof()) return cur.error(diagnostic<Diag::Expected>(","));
  return cur.complete(arm);
}

}  // namespace

Result<NodeId> finish_block_expr(Cursor& cur, Open e) {
  KELVO_CHECK(parse_block(cur));
  return cur.complete(e);
}

Result<NodeId> parse_if(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Open n = cur.open(SyntaxKind::IfExpr);
  cur.bump();
  KELVO_CHECK(parse_expr_with(cur, kCondition));
  KELVO_CHECK(parse_block(cur));
  if (!cur.eat(Kw::Else)) return cur.complete(n);
  if (cur.at(Kw::If)) {
    KELVO_CHECK(parse_if(cur));
    return cur.complete(n);
  }
  KELVO_CHECK(finish_block_expr(cur, cur.open(SyntaxKind::BlockExpr)));
  return cur.complete(n);
}

Result<NodeId> parse_match(Cursor& cur) {
  Open n = cur.open(SyntaxKind::MatchExpr);
  cur.bump();
  KELVO_CHECK(parse_expr_with(cur, Restrictions{.no_struct = true}));
  Open arms = cur.open(SyntaxKind::MatchArmList);
  KELVO_CHECK(parse_braced_entries(cur, parse_arm));
  cur.complete(arms);
  return cur.complete(n);
}

Result<NodeId> parse_labeled(Cursor& cur) {
  Open e = cur.open(SyntaxKind::BlockExpr);
  Open label = cur.open(SyntaxKind::Label);
  KELVO_CHECK(parse_lifetime(cur));
  cur.bump();  // the `:` that at_label saw
  cur.complete(label);
  if (cur.at(Kw::Loop) || cur.at(Kw::While) || cur.at(Kw::For)) return parse_loop_like(cur, e);
  if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedLoopAfterLabel>());
  return finish_block_expr(cur, e);
}

Result<NodeId> parse_loop_like(Cursor& cur, Open n) {
  n.kind = cur.at(Kw::Loop) ? SyntaxKind::LoopExpr
           : cur.at(Kw::While) ? SyntaxKind::WhileExpr
                                  : SyntaxKind::ForExpr;
  cur.bump();
  if (n.kind == SyntaxKind::WhileExpr) {
    KELVO_CHECK(parse_expr_with(cur, kCondition));
  } else if (n.kind == SyntaxKind::ForExpr) {
    KELVO_CHECK(parse_pattern(cur));
    KELVO_CHECK(cur.expect(Kw::In));
    KELVO_CHECK(parse_expr_with(cur, Restrictions{.no_struct = true}));
  }
  KELVO_CHECK(parse_block(cur));
  return cur.complete(n);
}

// A loop over the groups that hold a block-like expression (`$b:block` in `$e:expr`, ...).
bool is_block_like(const SyntaxTree& t, NodeId e) {
  for (;;) {
    switch (t.kind(e)) {
      case SyntaxKind::IfExpr: case SyntaxKind::MatchExpr: case SyntaxKind::LoopExpr:
      case SyntaxKind::WhileExpr: case SyntaxKind::ForExpr:
        return true;
      case SyntaxKind::BlockExpr:
        return !t.word(e, Kw::Async);  // an async block is an ordinary operand
      case SyntaxKind::GroupExpr: {  // a macro's `$b:block` is still a block
        std::vector<NodeId> inside = t.children(e);
        if (inside.empty()) return false;
        e = inside.front();
        break;
      }
      default:
        return false;
    }
  }
}

}  // namespace kelvo::syntax::expr
