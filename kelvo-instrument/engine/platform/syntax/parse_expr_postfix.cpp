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

// After `e .`: the field, tuple index, `await` or method call. `chain` has counted
// the link that wraps `e`, and counts what more goes in.
Result<Node> parse_dot(Cursor& cur, Node e, ChainHeight& chain) {
  Token dot = cur.bump();
  if (cur.at(Kw::Await)) {
    Node n = wrap(SyntaxKind::AwaitExpr, std::move(e));
    n.add(std::move(dot));
    n.add(cur.bump());
    return n;
  }
  if (cur.at_literal()) {
    const Token& lit = cur.at();
    std::string_view text = lit.text;
    std::size_t point = text.find('.');
    if (all_digits(text)) {
      Node n = wrap(SyntaxKind::FieldExpr, std::move(e));
      n.add(std::move(dot));
      n.add(cur.bump());
      return n;
    }
    // `x.0.1` arrives as `x`, `.`, `0.1`: two tuple indices, each with the literal's span.
    if (point != std::string_view::npos && all_digits(text.substr(0, point)) && all_digits(text.substr(point + 1))) {
      Token whole = cur.bump();
      Node inner = wrap(SyntaxKind::FieldExpr, std::move(e));
      inner.add(std::move(dot));
      inner.add(Token::literal(text.substr(0, point), whole.span));
      if (!chain.link(inner)) return DepthGuard::too_deep(cur);
      Node outer = wrap(SyntaxKind::FieldExpr, std::move(inner));
      outer.add(Token::punct('.', Spacing::Alone, whole.span));
      outer.add(Token::literal(text.substr(point + 1), whole.span));
      return outer;
    }
    return cur.error("unexpected token: `" + lit.text + "`");
  }
  if (!cur.at_ident()) return cur.error("expected identifier or integer");
  SpanId name_span = cur.span();
  KELVO_TRY(Token name, parse_ident(cur));
  Node name_ref(SyntaxKind::NameRef);
  name_ref.add(std::move(name));
  Node n = wrap(SyntaxKind::FieldExpr, std::move(e));
  n.add(std::move(dot));
  n.add(std::move(name_ref));
  if (cur.at(Op::PathSep) && cur.at_punct('<', 2)) {  // `::` is two token trees
    cur.bump(Op::PathSep, n);
    KELVO_TRY(Node args, parse_generic_args(cur));
    if (!chain.operand(args)) return DepthGuard::too_deep(cur);
    n.add(std::move(args));
    if (!cur.at_group(Delim::Paren)) return Error("field expressions cannot have generic arguments", name_span);
  }
  if (cur.at_group(Delim::Paren)) n.kind = SyntaxKind::MethodCallExpr;
  return n;
}

// ArgList at `(`.
Result<Node> parse_arg_list(Cursor& cur) {
  Node args(SyntaxKind::ArgList);
  Cursor in = cur.enter_group(args);
  KELVO_CHECK(parse_expr_list(in, args));
  cur.close_group(in, args);
  return args;
}

}  // namespace

Result<ListShape> parse_expr_list(Cursor& in, Node& list) {
  ListShape shape;
  KELVO_CHECK(parse_comma_separated(in, list, [&]() -> Status {
    KELVO_TRY(Node e, parse_expr_with(in, Restrictions{}));
    list.add(std::move(e));
    ++shape.count;
    return ok_status();
  }));
  if (shape.count > 0) {
    const Element& last = list.children.back();
    shape.trailing_comma = last.is_token() && last.token().is_punct(',');
  }
  return shape;
}

Result<Node> parse_postfix(Cursor& cur, Restrictions r, Node e) {
  ChainHeight chain;
  while (true) {
    bool dot = cur.at_punct('.') && !cur.at(Op::DotDot);
    bool postfix = dot || cur.at_punct('?') ||
                   (!(r.stmt && is_block_like(e)) && (cur.at_group(Delim::Paren) || cur.at_group(Delim::Bracket)));
    if (!postfix) return e;
    if (!chain.link(e)) return DepthGuard::too_deep(cur);
    if (dot) {
      KELVO_TRY(e, parse_dot(cur, std::move(e), chain));
      if (e.kind != SyntaxKind::MethodCallExpr) continue;
      KELVO_TRY(Node args, parse_arg_list(cur));
      if (!chain.operand(args)) return DepthGuard::too_deep(cur);
      e.add(std::move(args));
    } else if (cur.at_punct('?')) {
      e = wrap(SyntaxKind::TryExpr, std::move(e));
      e.add(cur.bump());
    } else if (cur.at_group(Delim::Paren)) {
      KELVO_TRY(Node args, parse_arg_list(cur));
      if (!chain.operand(args)) return DepthGuard::too_deep(cur);
      e = wrap(SyntaxKind::CallExpr, std::move(e));
      e.add(std::move(args));
    } else {
      Node index = wrap(SyntaxKind::IndexExpr, std::move(e));
      Cursor in = cur.enter_group(index);
      KELVO_TRY(Node i, parse_expr_with(in, Restrictions{}));
      if (!chain.operand(i)) return DepthGuard::too_deep(cur);
      index.add(std::move(i));
      KELVO_CHECK(expect_end(in));
      cur.close_group(in, index);
      e = std::move(index);
    }
  }
}

}  // namespace kelvo::syntax::expr
