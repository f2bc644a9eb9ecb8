// Blocks and statements: `let` (with `else`), items, macro statements,
// expression statements and empty statements.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax {
namespace {

using expr::Restrictions;

const Token* last_token(const Node& n) {
  for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
    if (it->is_token()) return &it->token();
    if (const Token* t = last_token(it->node())) return t;
  }
  return nullptr;
}

// What rustc refuses before the `else` of `let ... else`.
Status check_let_else_init(const Node& init) {
  const Token* last = last_token(init);
  if (last && last->is_close() && last->delim == Delim::Brace)
    return Error("right curly brace `}` before `else` in a `let...else` statement not allowed", last->span);
  if (init.kind == SyntaxKind::BinExpr) {
    std::string op = expr::bin_op(init);
    if (op == "&&" || op == "||")
      return Error("a `" + op + "` expression cannot be directly assigned in `let...else`", init.span());
  }
  return ok_status();
}

Result<Node> parse_let_stmt(Cursor& cur, std::vector<Node> attrs) {
  Node n(SyntaxKind::LetStmt);
  for (Node& a : attrs) n.add(std::move(a));
  n.add(cur.bump());
  KELVO_TRY(Node pat, parse_pattern(cur));
  if (pat.kind == SyntaxKind::OrPat)
    return Error("`let` bindings require top-level or-patterns in parentheses", pat.span());
  n.add(std::move(pat));
  if (cur.eat_punct(':', n)) {
    KELVO_TRY(Node ty, parse_type(cur));
    n.add(std::move(ty));
  }
  if (cur.at_punct('=') && !cur.at(Op::EqEq)) {
    n.add(cur.bump());
    KELVO_TRY(Node init, expr::parse_expr_with(cur, Restrictions{}));
    if (cur.at(Kw::Else)) {
      KELVO_CHECK(check_let_else_init(init));
      n.add(std::move(init));
      n.add(cur.bump());
      KELVO_TRY(Node otherwise, parse_block(cur));
      n.add(std::move(otherwise));
    } else {
      n.add(std::move(init));
    }
  }
  KELVO_CHECK(cur.expect_punct(';', n));
  return n;
}

// An expression statement: `;` ends it; a block-like expression or the end of the block may too.
Result<Node> finish_expr_stmt(Cursor& cur, Node e) {
  bool block_like = expr::is_block_like(e);
  Node stmt = expr::wrap(SyntaxKind::ExprStmt, std::move(e));
  if (!cur.eat_punct(';', stmt) && !cur.eof() && !block_like) return cur.error("expected `;`");
  return stmt;
}

// A statement that starts with `path!` and a group: a macro statement, or an
// expression that begins with the macro call (`m!(x).f();`, `m!{} ? ;`).
std::optional<Result<Node>> opt_macro_stmt(Cursor& cur, std::vector<Node>& attrs) {
  if (!at_path_start(cur)) return std::nullopt;
  Cursor probe = cur;
  auto path = parse_path(probe, PathStyle::Expr);
  if (!path.ok() || !expr::at_macro_bang(probe)) return std::nullopt;
  cur = probe;
  bool braces = cur.at_group(Delim::Brace, 1);
  auto parsed = parse_macro_call_rest(cur, std::move(path).value());
  if (!parsed.ok()) return parsed;
  Node call = std::move(parsed).value();
  if ((braces && !cur.at_punct('.') && !cur.at_punct('?')) || cur.at_punct(';') || cur.eof()) {
    expr::prepend_attrs(call, std::move(attrs));
    cur.eat_punct(';', call);
    return Result<Node>(expr::wrap(SyntaxKind::MacroStmt, std::move(call)));
  }
  Node e = expr::wrap(SyntaxKind::MacroExpr, std::move(call));
  expr::prepend_attrs(e, std::move(attrs));
  auto full = expr::continue_expr(cur, Restrictions{}, std::move(e));
  if (!full.ok()) return full;
  return finish_expr_stmt(cur, std::move(full).value());
}

Result<Node> parse_stmt(Cursor& cur) {
  Cursor start = cur;
  KELVO_TRY(std::vector<Node> attrs, parse_outer_attrs(cur));
  if (!attrs.empty() && cur.eof()) return cur.error("expected statement after outer attribute");
  if (attrs.empty() && cur.at_punct(';')) {
    Node empty(SyntaxKind::EmptyStmt);
    empty.add(cur.bump());
    return empty;
  }
  if (cur.at(Kw::Let)) return parse_let_stmt(cur, std::move(attrs));
  if (at_item_start(cur)) {
    cur = start;
    return parse_item(cur);
  }
  if (auto macro = opt_macro_stmt(cur, attrs)) return std::move(*macro);
  cur = start;  // the expression takes its attributes itself
  KELVO_TRY(Node e, expr::parse_expr_with(cur, Restrictions{.stmt = true}));
  return finish_expr_stmt(cur, std::move(e));
}

}  // namespace

Result<Node> parse_block(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node block(SyntaxKind::Block);
  KELVO_CHECK(expr::parse_braced_entries(cur, block, parse_stmt));
  return block;
}

Result<Node> parse_block_expr(Cursor& cur) {
  KELVO_TRY(Node block, parse_block(cur));
  return expr::wrap(SyntaxKind::BlockExpr, std::move(block));
}

}  // namespace kelvo::syntax
