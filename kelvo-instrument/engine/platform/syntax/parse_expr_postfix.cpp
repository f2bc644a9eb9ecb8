// Postfix expressions: `?`, `.await`, fields and tuple indices, method calls
// with turbofish, calls and indexing.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax::expr {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// ArgList at `(`.
Result<NodeId> parse_arg_list(Cursor& cur) {
  Open args = cur.open(SyntaxKind::ArgList);
  Cursor in = cur.enter_group();
  KELVO_CHECK(parse_expr_list(in));
  return cur.complete(args);
}

// After `e .`: the field, tuple index, `await` or method call (with its arguments). `chain`
// has counted the link that wraps `e`, and counts what more goes in.
Result<NodeId> parse_dot(Cursor& cur, NodeId e, ChainHeight& chain) {
  Open n = cur.open_before(e, SyntaxKind::FieldExpr);
  cur.bump();  // `.`
  const Token& next = cur.at();
  if (next.is(Kw::Await)) {
    n.kind = SyntaxKind::AwaitExpr;
    cur.bump();
    return cur.complete(n);
  }
  if (next.is_literal()) {
    const Token& lit = next;
    std::string_view text = lit.text();
    std::size_t point = text.find('.');
    if (all_digits(text)) {
      cur.bump();
      return cur.complete(n);
    }
    // `x.0.1` arrives as `x`, `.`, `0.1`: two tuple indices in one literal, so two field
    // expressions over the same tokens, the outer one without tokens of its own.
    if (point != std::string_view::npos && all_digits(text.substr(0, point)) && all_digits(text.substr(point + 1))) {
      cur.bump();
      NodeId inner = cur.complete(n);
      if (!chain.link(cur.tree(), inner)) return DepthGuard::too_deep(cur);
      return cur.complete(cur.open_before(inner, SyntaxKind::FieldExpr));
    }
    return cur.error(diagnostic<Diag::UnexpectedTokenIs>(lit.text()));
  }
  if (!next.is_ident()) return cur.error(diagnostic<Diag::ExpectedIdentOrInteger>());
  SpanId name_span = cur.span();
  Open name_ref = cur.open(SyntaxKind::NameRef);
  KELVO_CHECK(parse_ident(cur));
  cur.complete(name_ref);
  if (cur.at(Op::PathSep) && cur.at_punct('<', 2)) {  // `::` is two token trees
    cur.bump(Op::PathSep);
    KELVO_TRY(NodeId args, parse_generic_args(cur));
    if (!chain.operand(cur.tree(), args)) return DepthGuard::too_deep(cur);
    if (!cur.at_group(Delim::Paren)) return Error(diagnostic<Diag::FieldGenericArguments>(), name_span);
  }
  if (cur.at_group(Delim::Paren)) {
    n.kind = SyntaxKind::MethodCallExpr;
    KELVO_TRY(NodeId args, parse_arg_list(cur));
    if (!chain.operand(cur.tree(), args)) return DepthGuard::too_deep(cur);
  }
  return cur.complete(n);
}

}  // namespace

Result<ListShape> parse_expr_list(Cursor& in) {
  ListShape shape;
  KELVO_CHECK(parse_comma_separated(in, [&]() -> Status {
    KELVO_CHECK(parse_expr_with(in, Restrictions{}));
    ++shape.count;
    return ok_status();
  }));
  // The list ends after an entry or after its trailing comma.
  shape.trailing_comma = shape.count > 0 && in.stream()[in.end() - 1].is_punct(',');
  return shape;
}

Result<NodeId> parse_postfix(Cursor& cur, Restrictions r, NodeId e) {
  ChainHeight chain;
  const SyntaxTree& t = cur.tree();
  while (true) {
    const Token& next = cur.at();  // one look, then plain tests of it
    bool dot = next.is_punct('.') && !cur.at(Op::DotDot);
    bool paren = next.is_open(Delim::Paren);
    bool postfix = dot || next.is_punct('?') ||
                   (!(r.stmt && is_block_like(t, e)) && (paren || next.is_open(Delim::Bracket)));
    if (!postfix) return e;
    if (!chain.link(t, e)) return DepthGuard::too_deep(cur);
    if (dot) {
      KELVO_TRY(e, parse_dot(cur, e, chain));
    } else if (next.is_punct('?')) {
      Open n = cur.open_before(e, SyntaxKind::TryExpr);
      cur.bump();
      e = cur.complete(n);
    } else if (paren) {
      Open call = cur.open_before(e, SyntaxKind::CallExpr);
      KELVO_TRY(NodeId args, parse_arg_list(cur));
      if (!chain.operand(t, args)) return DepthGuard::too_deep(cur);
      e = cur.complete(call);
    } else {
      Open index = cur.open_before(e, SyntaxKind::IndexExpr);
      Cursor in = cur.enter_group();
      KELVO_TRY(NodeId i, parse_expr_with(in, Restrictions{}));
      if (!chain.operand(t, i)) return DepthGuard::too_deep(cur);
      KELVO_CHECK(expect_end(in));
      e = cur.complete(index);
    }
  }
}

}  // namespace kelvo::syntax::expr
