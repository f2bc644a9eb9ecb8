// Expressions without operators: literals, paths, macro calls, struct
// literals, groups, arrays, blocks, closures, jumps.
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax::expr {
namespace {

// `(`: the unit tuple, a parenthesized expression or a tuple.
Result<NodeId> parse_paren(Cursor& cur) {
  // Opened as a tuple because the kind can only be settled once the list has been read;
  // `Open::kind` may change until `complete`.
  Open n = cur.open(SyntaxKind::TupleExpr);
  Cursor in = cur.enter_group();
  KELVO_TRY(ListShape shape, parse_expr_list(in));
  // `(a)` has count 1 and no trailing comma, so it becomes a ParenExpr. `(a,)` has the comma and
  // `()` has count 0, so both stay tuples.
  if (shape.count == 1 && !shape.trailing_comma) n.kind = SyntaxKind::ParenExpr;
  return cur.complete(n);
}

// `[`: a list of elements or a repeat `[x; n]`.
Result<NodeId> parse_array(Cursor& cur) {
  Open n = cur.open(SyntaxKind::ArrayExpr);
  Cursor in = cur.enter_group();
  if (!in.eof()) {
    // The first element is parsed on its own, since only the token after it tells `[x; n]` from
    // `[x, y]`.
    KELVO_CHECK(parse_expr_with(in, {}));
    if (in.eat_punct(';')) {
      KELVO_CHECK(parse_expr_with(in, {}));
      KELVO_CHECK(expect_end(in));
    } else if (!in.eof()) {
      KELVO_CHECK(in.expect_punct(','));
      // Takes what follows the first comma, which may be nothing, as in `[x,]`.
      KELVO_CHECK(parse_expr_list(in));
    }
  }
  return cur.complete(n);
}

// `{ field: value, shorthand, ..base }` after the path of a struct literal.
Result<NodeId> parse_record(Cursor& cur, NodeId path) {
  // The path is already a finished node, so the record is opened before it and takes it in as its
  // first child.
  Open n = cur.open_before(path, SyntaxKind::RecordExpr);
  Open fields = cur.open(SyntaxKind::RecordExprFieldList);
  Cursor in = cur.enter_group();
  while (!in.eof()) {
    if (in.at(Op::DotDot)) {
      in.bump(Op::DotDot);
      // A bare `..` with nothing after it is accepted, as in `S { a, .. }`.
      if (!in.eof()) {
        KELVO_CHECK(parse_expr_with(in, {}));
      }
      // Tested ahead of `expect_end` so that `..base,` gets its own message.
      if (in.at_punct(',')) return in.error(diagnostic<Diag::CommaAfterBaseStruct>());
      KELVO_CHECK(expect_end(in));
      break;
    }
    Open field = in.open(SyntaxKind::RecordExprField);
    KELVO_CHECK(parse_outer_attrs(in));
    // Tuple structs can be written with indices, as in `S { 0: x }`.
    bool index = in.at_literal() && is_integer_literal(in.at().text());
    if (index) {
      in.bump();
    } else {
      Open name_ref = in.open(SyntaxKind::NameRef);
      KELVO_CHECK(parse_ident(in));
      in.complete(name_ref);
    }
    // An index has no shorthand form: `S { 0 }` enters this branch and fails at `expect_punct`. A
    // name without `:` is shorthand and gets no value.
    if (index || in.at_punct(':')) {
      KELVO_CHECK(in.expect_punct(':'));
      KELVO_CHECK(parse_expr_with(in, {}));
    }
    in.complete(field);
    // The comma may be left out only after the last field.
    if (!in.eat_punct(',') && !in.eof()) return in.error(diagnostic<Diag::Expected>(","));
  }
  cur.complete(fields);
  return cur.complete(n);
}

// A path expression, and the macro call or struct literal it may begin.
Result<NodeId> parse_path_expr(Cursor& cur, Restrictions r) {
  KELVO_TRY(NodeId path, parse_path(cur, PathStyle::Expr));
  const Token& next = cur.at();
  if (next.is_punct('!') && at_macro_bang(cur)) {
    KELVO_TRY(NodeId call, parse_macro_call_rest(cur, path));
    return cur.complete(cur.open_before(call, SyntaxKind::MacroExpr));
  }
  // With `no_struct`, as in `if x == S { .. }`, the brace stays unread for the caller's block and
  // `S` becomes a plain path.
  if (!r.no_struct && next.is_open(Delim::Brace)) return parse_record(cur, path);
  return cur.complete(cur.open_before(path, SyntaxKind::PathExpr));
}

// Closure parameters `|a, b: T|` or `||`.
Result<NodeId> parse_closure_params(Cursor& cur) {
  Open params = cur.open(SyntaxKind::ParamList);
  if (cur.eat(Op::OrOr)) return cur.complete(params);
  KELVO_CHECK(cur.expect_punct('|'));
  while (!cur.eat_punct('|')) {
    Open param = cur.open(SyntaxKind::Param);
    KELVO_CHECK(parse_outer_attrs(cur));
    // A top-level alternative is excluded because its `|` could not be told from the one that
    // closes the parameters.
    KELVO_CHECK(parse_pattern_no_top_alt(cur));
    if (cur.eat_punct(':')) KELVO_CHECK(parse_type(cur));
    cur.complete(param);
    if (!cur.eat_punct(',') && !cur.at_punct('|')) return cur.error(diagnostic<Diag::Expected>(","));
  }
  return cur.complete(params);
}

// `for<'a> const static async move |params| -> T { body }`, every prefix optional.
Result<NodeId> parse_closure(Cursor& cur, Restrictions r) {
  Open c = cur.open(SyntaxKind::ClosureExpr);
  if (cur.at(Kw::For)) KELVO_CHECK(parse_for_binder(cur));
  // Each prefix is optional but the order is fixed: in `move async |x|` only `move` is eaten, and
  // `parse_closure_params` then fails on `async`.
  for (Kw k : {Kw::Const, Kw::Static, Kw::Async, Kw::Move}) cur.eat(k);
  KELVO_CHECK(parse_closure_params(cur));
  if (cur.at(Op::RArrow)) {
    KELVO_CHECK(parse_ret_type(cur, true));  // `|| -> dyn A + B { .. }`: the block ends the type
    // With a declared return type the body is a block.
    if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
    KELVO_CHECK(finish_block_expr(cur, cur.open(SyntaxKind::BlockExpr)));
    return cur.complete(c);
  }
  Restrictions body = r;
  // The body starts a new expression, so a block-like start must not end it and `let` is not an
  // operand. `no_struct` is kept: in `if || S { .. }` the brace still belongs to the condition's
  // block.
  body.stmt = body.allow_let = false;
  KELVO_CHECK(parse_expr_with(cur, body));
  return cur.complete(c);
}

// `return`, `break`, `continue`, `yield`, `become`, `do yeet` with their optional label and value.
Result<NodeId> parse_jump(Cursor& cur, Restrictions r, SyntaxKind k) {
  Open n = cur.open(k);
  cur.bump();
  // The `bump` above took `do`; `yeet` is the second word.
  if (k == SyntaxKind::YeetExpr) KELVO_CHECK(cur.expect(Kw::Yeet));
  // A lifetime followed by a single `:` is not the jump's target but the start of a labeled
  // expression, which `break` rejects below.
  if ((k == SyntaxKind::BreakExpr || k == SyntaxKind::ContinueExpr) && at_lifetime(cur) && !at_label(cur))
    KELVO_CHECK(parse_lifetime(cur));
  if (k == SyntaxKind::ContinueExpr) return cur.complete(n);
  if (k == SyntaxKind::BreakExpr && at_label(cur))
    return cur.error(
        "parentheses are required around this expression to avoid confusion with a labeled break expression");
  // Only `break` leaves a `{` in a condition to the condition's block (`if break {}`);
  // a value is an expression of its own, where struct literals are allowed again.
  Restrictions start = k == SyntaxKind::BreakExpr ? r : Restrictions{};
  // The value is optional except for `become`, which goes on to the expression parser even when
  // nothing suitable follows.
  if (k != SyntaxKind::BecomeExpr && !can_begin_expr(cur, start)) return cur.complete(n);
  KELVO_CHECK(parse_expr_with(cur, {}));
  return cur.complete(n);
}

// At a closure from the `n`-th token tree on: `|` after any of `move`, `async`, `static`.
bool at_closure_after(const Cursor& cur, std::size_t n) {
  // Pure lookahead. For `async move |x|` called with n = 1, it steps over `move` and finds `|` at
  // 2; for `async move { }` it meets the brace and returns false.
  const Token& t = cur.at(n);
  if (t.is_punct('|')) return true;
  if (t.is(Kw::Move) || t.is(Kw::Async) || t.is(Kw::Static)) return at_closure_after(cur, n + 1);
  return false;
}

// An identifier or keyword at the start of an atom.
Result<NodeId> parse_word_atom(Cursor& cur, Restrictions r) {
  const Token& t = cur.at();
  // A raw identifier such as `r#if` is a name, so it must be handled before the keyword tests.
  if (t.raw()) return parse_path_expr(cur, r);
  const Kw w = t.kw;
  if (w == Kw::True || w == Kw::False) return cur.bump_node(SyntaxKind::LiteralExpr);
  if (w == Kw::If) return parse_if(cur);
  if (w == Kw::Match) return parse_match(cur);
  // Must come before the loop test, which would take the `for` of `for<'a> |x| ..` as a loop.
  if (w == Kw::For && cur.at_punct('<', 1)) return parse_closure(cur, r);
  // The kind given here is provisional; `parse_loop_like` sets it from the keyword.
  if (w == Kw::Loop || w == Kw::While || w == Kw::For) return parse_loop_like(cur, cur.open(SyntaxKind::LoopExpr));
  if (w == Kw::Move || w == Kw::Static) return parse_closure(cur, r);
  if (w == Kw::Try && cur.at_punct('!', 1)) return parse_path_expr(cur, r);  // the 2015 edition's `try!` macro
  if (w == Kw::Unsafe || w == Kw::Async || w == Kw::Const || w == Kw::Try) {
    if (at_closure_after(cur, 1)) return parse_closure(cur, r);
    // Opened before the prefix word so that the word lies inside the node, where `is_block_like`
    // looks for `async`.
    Open e = cur.open(SyntaxKind::BlockExpr);
    cur.bump();
    if (w == Kw::Async) cur.eat(Kw::Move);
    return finish_block_expr(cur, e);
  }
  if (w == Kw::Return) return parse_jump(cur, r, SyntaxKind::ReturnExpr);
  if (w == Kw::Break) return parse_jump(cur, r, SyntaxKind::BreakExpr);
  if (w == Kw::Continue) return parse_jump(cur, r, SyntaxKind::ContinueExpr);
  if (w == Kw::Yield) return parse_jump(cur, r, SyntaxKind::YieldExpr);
  if (w == Kw::Become) return parse_jump(cur, r, SyntaxKind::BecomeExpr);
  if (w == Kw::Do && cur.at(Kw::Yeet, 1)) return parse_jump(cur, r, SyntaxKind::YeetExpr);
  if (w == Kw::SelfValue || w == Kw::SelfType || w == Kw::Super || w == Kw::Crate || !is_keyword(w))
    return parse_path_expr(cur, r);
  return cur.error(diagnostic<Diag::ExpectedExpressionNotKeyword>(t.text()));
}

}  // namespace

Result<NodeId> parse_atom(Cursor& cur, Restrictions r) {
  const Token& t = cur.at();
  if (cur.eof()) return cur.error(diagnostic<Diag::ExpectedExpression>());
  if (t.is_literal()) return cur.bump_node(SyntaxKind::LiteralExpr);
  if (t.is_open(Delim::Paren)) return parse_paren(cur);
  if (t.is_open(Delim::Bracket)) return parse_array(cur);
  if (t.is_open(Delim::Brace)) return finish_block_expr(cur, cur.open(SyntaxKind::BlockExpr));
  // The group's content is parsed without the restrictions that hold outside it.
  if (t.is_open(Delim::None))
    return parse_invisible_group(cur, SyntaxKind::GroupExpr, [](Cursor& in) { return parse_expr_with(in, {}); });
  if (t.is_punct('|')) return parse_closure(cur, r);
  // `_` has to be caught before the identifier test, since it is an identifier token too.
  if (is_underscore(t)) return cur.bump_node(SyntaxKind::UnderscoreExpr);
  // A lifetime without a label's colon falls through to the error at the end.
  if (t.is_punct('\'') && at_label(cur)) return parse_labeled(cur);
  if (t.is_ident()) return parse_word_atom(cur, r);
  if (t.is_punct('<') || (t.is_punct(':') && cur.at(Op::PathSep))) return parse_path_expr(cur, r);
  return cur.error(diagnostic<Diag::ExpectedExpression>());
}

bool at_label(const Cursor& cur) {
  if (!at_lifetime(cur)) return false;
  // A lifetime is two tokens, `'` and its name, so the colon is looked for at offset 2.
  const Token& colon = cur.at(2);
  // In `'a::b` the first colon is joined to a second one and forms `::`, so this is no label.
  return colon.is_punct(':') && !(colon.spacing() == Spacing::Joint && cur.at_punct(':', 3));
}

bool at_macro_bang(const Cursor& cur) {
  // `a != (b)` is a comparison, not a macro call.
  if (!cur.at_punct('!') || cur.at(Op::Ne)) return false;
  const Token& body = cur.at(1);
  return body.is_open(Delim::Paren) || body.is_open(Delim::Brace) || body.is_open(Delim::Bracket);
}

bool can_begin_expr(const Cursor& cur, Restrictions r) {
  if (cur.eof()) return false;
  const Token& t = cur.at();
  switch (t.kind) {
    case TokKind::Literal: return true;
    // Under `no_struct` a brace does not count, so `if break { }` leaves the block to the `if`.
    // Other groups count, invisible ones included.
    case TokKind::Open: return !(t.delim() == Delim::Brace && r.no_struct);
    case TokKind::Close:
    case TokKind::Ref:
    case TokKind::Unlisted: return false;
    case TokKind::Punct:
      // Not a compound operator that starts with a prefix operator's character (`!=`, `-=`, `<=`, `<<=`).
      if (cur.at_puncts(std::string(t.text()) + "=") || cur.at(Op::ShlEq)) return false;
      return t.is_punct('-') || t.is_punct('!') || t.is_punct('*') || t.is_punct('&') || t.is_punct('|') ||
             t.is_punct('<') || t.is_punct('#') || t.is_punct('\'') || cur.at(Op::DotDot) || cur.at(Op::PathSep);
    case TokKind::Ident: break;
  }
  // Non-keyword identifiers can start a path; `_` alone is not taken as a value.
  if (!is_keyword(t.kw)) return t.text() != "_";
  // A keyword outside this list, such as `else` or `in`, ends the jump or range without a value.
  for (Kw k : {Kw::Async, Kw::Do, Kw::Break, Kw::Const, Kw::Continue, Kw::False, Kw::For, Kw::If, Kw::Let, Kw::Loop,
               Kw::Match, Kw::Move, Kw::Return, Kw::True, Kw::Try, Kw::Unsafe, Kw::While, Kw::Yield, Kw::Static,
               Kw::Become, Kw::SelfValue, Kw::SelfType, Kw::Super, Kw::Crate})
    if (t.is(k)) return true;
  return false;
}

}  // namespace kelvo::syntax::expr
