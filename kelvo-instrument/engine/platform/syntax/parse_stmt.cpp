// Blocks and statements: `let` (with `else`), items, macro statements,
// expression statements and empty statements.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax {
namespace {

using expr::Restrictions;

// What rustc refuses before the `else` of `let ... else`.
Status check_let_else_init(const SyntaxTree& t, NodeId init) {
  const NodeRecord& r = t[init];
  const Token* last = r.token_end > r.first_token ? &t.stream()[r.token_end - 1] : nullptr;
  if (last && last->is_close() && last->delim() == Delim::Brace)
    return Error(diagnostic<Diag::BraceBeforeElse>(), last->span);
  if (t.kind(init) == SyntaxKind::BinExpr) {
    std::string_view op = expr::lazy_bool_op(t, init);
    if (!op.empty())
      return Error(diagnostic<Diag::LetElseAssigned>(op), t.span(init));
  }
  return ok_status();
}

// At `let`, in `n`, opened before the statement's attributes.
Result<NodeId> parse_let_stmt(Cursor& cur, Open n) {
  n.kind = SyntaxKind::LetStmt;
  cur.bump();
  KELVO_TRY(NodeId pat, parse_pattern(cur));
  if (cur.tree().kind(pat) == SyntaxKind::OrPat)
    return Error(diagnostic<Diag::LetOrPatterns>(), cur.tree().span(pat));
  if (cur.eat_punct(':')) KELVO_CHECK(parse_type(cur));
  if (cur.at_punct('=') && !cur.at(Op::EqEq)) {
    cur.bump();
    KELVO_TRY(NodeId init, expr::parse_expr_with(cur, Restrictions{}));
    if (cur.at(Kw::Else)) {
      KELVO_CHECK(check_let_else_init(cur.tree(), init));
      cur.bump();
      KELVO_CHECK(parse_block(cur));
    }
  }
  KELVO_CHECK(cur.expect_punct(';'));
  return cur.complete(n);
}

// An expression statement: `;` ends it; a block-like expression or the end of the block may too.
Result<NodeId> finish_expr_stmt(Cursor& cur, NodeId e) {
  bool block_like = expr::is_block_like(cur.tree(), e);
  Open stmt = cur.open_before(e, SyntaxKind::ExprStmt);
  if (!cur.eat_punct(';') && !cur.eof() && !block_like) return cur.error(diagnostic<Diag::Expected>(";"));
  return cur.complete(stmt);
}

// A statement that starts with `path!` and a group: a macro statement, or an
// expression that begins with the macro call (`m!(x).f();`, `m!{} ? ;`). The
// statement's attributes, if any, were completed since `attrs`.
std::optional<Result<NodeId>> opt_macro_stmt(Cursor& cur, TreeBuilder::Marker attrs, std::size_t attr_count) {
  if (!at_path_start(cur)) return std::nullopt;
  Cursor::Saved before = cur.save();
  auto path = parse_path(cur, PathStyle::Expr);
  if (!path.ok() || !expr::at_macro_bang(cur)) {
    cur.restore(before);
    return std::nullopt;
  }
  bool braces = cur.at_group(Delim::Brace, 1);
  auto parsed = parse_macro_call_rest(cur, *path);
  if (!parsed.ok()) return parsed;
  NodeId call = *parsed;
  if ((braces && !cur.at_punct('.') && !cur.at_punct('?')) || cur.at_punct(';') || cur.eof()) {
    Open whole = cur.reopen(call);  // the attributes before it and the `;` after it are the call's
    if (attr_count) whole.marker = attrs;
    cur.eat_punct(';');
    call = cur.complete(whole);
    return Result<NodeId>(cur.complete(cur.open_before(call, SyntaxKind::MacroStmt)));
  }
  NodeId e = cur.complete(cur.open_before(call, SyntaxKind::MacroExpr));
  if (attr_count) e = expr::take_attrs(cur, attrs, e);
  auto full = expr::continue_expr(cur, Restrictions{}, e);
  if (!full.ok()) return full;
  return finish_expr_stmt(cur, *full);
}

Result<NodeId> parse_stmt(Cursor& cur) {
  // Contents the shim did not list: the decoder lets them stand only alone in a brace group.
  if (cur.at().is_unlisted()) return cur.bump_node(SyntaxKind::Unlisted);
  Cursor::Saved start = cur.save();
  Open stmt = cur.open(SyntaxKind::LetStmt);
  KELVO_TRY(std::size_t attrs, parse_outer_attrs(cur));
  if (attrs && cur.eof()) return cur.error(diagnostic<Diag::ExpectedStatementAfterAttribute>());
  if (!attrs && cur.at_punct(';')) {
    cur.abandon(stmt);
    return cur.bump_node(SyntaxKind::EmptyStmt);
  }
  if (cur.at(Kw::Let)) return parse_let_stmt(cur, stmt);
  if (at_item_start(cur)) {
    cur.restore(start);
    return parse_item(cur);
  }
  if (auto macro = opt_macro_stmt(cur, stmt.marker, attrs)) {
    cur.abandon(stmt);  // the macro call's node starts where it would have
    return std::move(*macro);
  }
  cur.restore(start);  // the expression takes its attributes itself
  KELVO_TRY(NodeId e, expr::parse_expr_with(cur, Restrictions{.stmt = true}));
  return finish_expr_stmt(cur, e);
}

}  // namespace

Result<NodeId> parse_block(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Open block = cur.open(SyntaxKind::Block);
  KELVO_CHECK(expr::parse_braced_entries(cur, parse_stmt));
  return cur.complete(block);
}

Result<NodeId> parse_block_expr(Cursor& cur) {
  Open e = cur.open(SyntaxKind::BlockExpr);
  KELVO_CHECK(parse_block(cur));
  return cur.complete(e);
}

}  // namespace kelvo::syntax
