// Types and type bounds.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

// `allow_bounds` tells whether a `+` after the type belongs to it. With false, `A + B` yields just
// `A` and leaves the cursor at `+` for the caller.
Result<NodeId> parse_type_impl(Cursor& cur, bool allow_bounds);
Result<NodeId> parse_type_bound(Cursor& cur);

// After a first bound: `+` Bound ... with an optional trailing `+`.
Status continue_bounds(Cursor& cur) {
  while (cur.at_punct('+')) {
    cur.bump();
    // The `+` is already consumed here, which is what makes a trailing one legal: in `A + B +` the
    // second `+` is taken, no bound follows, and the loop ends without an error.
    if (!at_type_bound_start(cur)) break;
    KELVO_CHECK(parse_type_bound(cur));
  }
  return ok_status();
}

// The modifiers and trait path of one bound (inside its parentheses, if any).
Status parse_trait_bound(Cursor& cur) {
  // A `for<...>` binder is looked for here and again after the modifiers, so both `for<'a> const
  // A` and `const for<'a> A` parse.
  if (cur.at(Kw::For)) KELVO_CHECK(parse_for_binder(cur));
  if (cur.at_punct('~')) {
    cur.bump();
    KELVO_CHECK(cur.expect(Kw::Const));
  } else {
    cur.eat(Kw::Const);
  }
  cur.eat(Kw::Async);
  if (!cur.eat_punct('?')) cur.eat_punct('!');
  if (cur.at(Kw::For)) KELVO_CHECK(parse_for_binder(cur));
  KELVO_CHECK(parse_path(cur, PathStyle::Type));
  return ok_status();
}

// The parentheses of a bound get no node of their own; they become part of the TypeBound. `use`
// counts as a bound only with `<` right after it.
Result<NodeId> parse_type_bound(Cursor& cur) {
  Open bound = cur.open(SyntaxKind::TypeBound);
  if (at_lifetime(cur)) {
    KELVO_CHECK(parse_lifetime(cur));
  } else if (cur.at(Kw::Use) && cur.at_punct('<', 1)) {
    cur.bump();
    Open args = cur.open(SyntaxKind::UseBoundGenericArgs);
    KELVO_CHECK(parse_angle_list(cur, [&] {  // lifetimes and type parameters
      return at_lifetime(cur) ? parse_lifetime(cur) : parse_name_ref(cur);
    }));
    cur.complete(args);
  } else if (cur.at_group(Delim::Paren)) {
    Cursor inner = cur.enter_group();
    KELVO_CHECK(parse_trait_bound(inner));
    // Parentheses hold exactly one bound: in `(A + B)` the inner cursor stops at `+`, and this
    // turns the leftover into an error.
    KELVO_CHECK(expect_end(inner));
  } else {
    KELVO_CHECK(parse_trait_bound(cur));
  }
  return cur.complete(bound);
}

// `(` ... `)`: the unit type, a tuple, or one parenthesized type.
Result<NodeId> parse_paren_type(Cursor& cur) {
  Open n = cur.open(SyntaxKind::TupleType);
  Cursor inner = cur.enter_group();
  std::size_t count = 0;
  bool trailing_comma = false;
  while (!inner.eof()) {
    KELVO_CHECK(parse_type(inner));
    ++count;
    trailing_comma = false;
    if (inner.eof()) break;
    KELVO_CHECK(inner.expect_punct(','));
    trailing_comma = true;
  }
  // The kind is settled only now: `()` has count 0 and stays a tuple, `(A)` becomes a ParenType,
  // and `(A,)` stays a tuple because of its comma.
  if (count == 1 && !trailing_comma) n.kind = SyntaxKind::ParenType;
  return cur.complete(n);
}

// Starts as a slice and turns into an array at `;`. The kind then also picks the error for
// leftover tokens: `[A B]` reports a missing `;` or `]`, `[A; 1 2]` an unexpected token.
Result<NodeId> parse_slice_type(Cursor& cur) {
  Open n = cur.open(SyntaxKind::SliceType);
  Cursor inner = cur.enter_group();
  KELVO_CHECK(parse_type(inner));
  if (inner.eat_punct(';')) {
    n.kind = SyntaxKind::ArrayType;
    KELVO_CHECK(parse_expr(inner));
  }
  if (!inner.eof()) return inner.error(n.kind == SyntaxKind::ArrayType ? diagnostic<Diag::UnexpectedToken>() : diagnostic<Diag::ExpectedSemiOrBracket>());
  return cur.complete(n);
}

// At `unsafe`, `extern` or `fn`, in `n` (opened there or before a `for` binder).
Result<NodeId> parse_fn_ptr_type(Cursor& cur, Open n) {
  cur.eat(Kw::Unsafe);
  if (cur.at(Kw::Extern)) KELVO_CHECK(parse_abi(cur));
  KELVO_CHECK(cur.expect(Kw::Fn));
  if (!cur.at_group(Delim::Paren)) return cur.error(diagnostic<Diag::ExpectedParentheses>());
  KELVO_CHECK(parse_param_list(cur, true));
  // Bounds are off for the return type, so in `fn() -> A + B` the `+ B` is not swallowed by it.
  if (cur.at(Op::RArrow)) KELVO_CHECK(parse_ret_type(cur, false));
  return cur.complete(n);
}

// A trait object made of bounds, the first completed since `start`: `dyn A + B`, or bare
// `A + B` / `for<'a> A`.
Result<NodeId> finish_trait_object(Cursor& cur, TreeBuilder::Marker start, bool allow_bounds) {
  if (allow_bounds) KELVO_CHECK(continue_bounds(cur));
  // Both nodes open at the same marker, so the order of completion sets the nesting: the list
  // wraps the bounds first, then the trait object wraps the list.
  cur.complete(cur.open_at(start, SyntaxKind::TypeBoundList));
  return cur.complete(cur.open_at(start, SyntaxKind::DynTraitType));
}

// What the path means is known only after it: `m!(...)` is a macro type, `A + B` a bare trait
// object, anything else a plain path type. The marker taken first lets the chosen node still start
// before the path.
Result<NodeId> parse_path_like_type(Cursor& cur, bool allow_bounds) {
  TreeBuilder::Marker start = cur.mark();
  KELVO_TRY(NodeId path, parse_path(cur, PathStyle::Type));
  if (cur.at_punct('!') && (cur.at_group(Delim::Paren, 1) || cur.at_group(Delim::Bracket, 1) ||
                            cur.at_group(Delim::Brace, 1))) {
    KELVO_TRY(NodeId call, parse_macro_call_rest(cur, path));
    return cur.complete(cur.open_before(call, SyntaxKind::MacroType));
  }
  if (allow_bounds && cur.at_punct('+')) {
    // The path just parsed becomes the first TypeBound, as `finish_trait_object` expects one to be
    // complete before it reads the rest.
    cur.complete(cur.open_at(start, SyntaxKind::TypeBound));
    return finish_trait_object(cur, start, true);
  }
  return cur.complete(cur.open_at(start, SyntaxKind::PathType));
}

// `dyn` starts a trait object unless it is a path segment (`dyn::x`, from edition 2015).
bool at_dyn(const Cursor& cur) { return cur.at(Kw::Dyn) && !at_path_sep(cur, 1); }

// `impl` or `dyn` and their bounds; the list may be missing (rustc refuses that after parsing).
Result<NodeId> parse_keyword_bounds(Cursor& cur, SyntaxKind kind, bool allow_bounds) {
  Open n = cur.open(kind);
  cur.bump();
  // The flag is inverted on the way: no bounds allowed means a single bound, so `&dyn A + B` takes
  // `A` and stops at `+`.
  if (at_type_bound_start(cur)) KELVO_CHECK(parse_type_bound_list(cur, !allow_bounds));
  return cur.complete(n);
}

Result<NodeId> parse_type_impl(Cursor& cur, bool allow_bounds) {
  // Nested types come back through this function, so guarding it here bounds the recursion for
  // references, pointers, tuples and slices alike.
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  const Token& t = cur.at();
  if (cur.eof()) return cur.error(diagnostic<Diag::ExpectedType>());
  if (t.is_open()) {
    switch (t.delim()) {
      case Delim::Paren: return parse_paren_type(cur);
      case Delim::Bracket: return parse_slice_type(cur);
      // The contents go through `parse_type`, with bounds allowed whatever the caller said: the
      // group's end already limits how far a `+` can reach.
      case Delim::None: return parse_invisible_group(cur, SyntaxKind::GroupType, parse_type);
      case Delim::Brace: return cur.error(diagnostic<Diag::ExpectedType>());
    }
  }
  if (t.is_punct('&')) {
    Open n = cur.open(SyntaxKind::RefType);
    cur.bump();
    if (at_lifetime(cur)) KELVO_CHECK(parse_lifetime(cur));
    cur.eat(Kw::Mut);
    // The target takes no `+`. `&&A` needs no case of its own: one `&` is consumed per call,
    // giving a RefType inside a RefType.
    KELVO_CHECK(parse_type_impl(cur, false));
    return cur.complete(n);
  }
  if (t.is_punct('*')) {
    Open n = cur.open(SyntaxKind::PtrType);
    cur.bump();
    if (!cur.eat(Kw::Const) && !cur.eat(Kw::Mut)) return cur.error(diagnostic<Diag::ExpectedMutOrConst>());
    KELVO_CHECK(parse_type_impl(cur, false));
    return cur.complete(n);
  }
  if (t.is_punct('!')) return cur.bump_node(SyntaxKind::NeverType);
  if (is_underscore(t)) return cur.bump_node(SyntaxKind::InferType);
  if (t.is(Kw::Fn) || t.is(Kw::Unsafe) || t.is(Kw::Extern)) return parse_fn_ptr_type(cur, cur.open(SyntaxKind::FnPtrType));
  if (t.is(Kw::For)) {
    // Marked before the binder because only the token after it tells whether `for<'a>` opens a
    // function pointer or a trait bound; either node must include the binder.
    TreeBuilder::Marker start = cur.mark();
    KELVO_CHECK(parse_for_binder(cur));
    if (cur.at(Kw::Fn) || cur.at(Kw::Unsafe) || cur.at(Kw::Extern))
      return parse_fn_ptr_type(cur, cur.open_at(start, SyntaxKind::FnPtrType));
    KELVO_CHECK(parse_trait_bound(cur));
    cur.complete(cur.open_at(start, SyntaxKind::TypeBound));
    return finish_trait_object(cur, start, allow_bounds);
  }
  if (t.is(Kw::Impl)) return parse_keyword_bounds(cur, SyntaxKind::ImplTraitType, allow_bounds);
  // Tested before the path case below, which is left to handle `dyn::x`.
  if (at_dyn(cur)) return parse_keyword_bounds(cur, SyntaxKind::DynTraitType, allow_bounds);
  if (t.is_punct('?') && allow_bounds) {
    TreeBuilder::Marker start = cur.mark();
    KELVO_CHECK(parse_type_bound(cur));
    return finish_trait_object(cur, start, true);
  }
  if (at_path_start(cur)) return parse_path_like_type(cur, allow_bounds);
  return cur.error(diagnostic<Diag::ExpectedType>());
}

}  // namespace

Result<NodeId> parse_type(Cursor& cur) { return parse_type_impl(cur, true); }
Result<NodeId> parse_type_no_bounds(Cursor& cur) { return parse_type_impl(cur, false); }

// Decides whether a bound list goes on after `+` and whether one follows `impl` or `dyn` at all. A
// token accepted here commits the caller to `parse_type_bound`, so a failure there is an error and
// not the end of the list.
bool at_type_bound_start(const Cursor& cur) {
  return at_lifetime(cur) || cur.at_punct('?') || cur.at_punct('~') || cur.at_group(Delim::Paren) ||
         cur.at(Kw::For) || cur.at(Kw::Const) || cur.at(Kw::Async) ||
         (cur.at(Kw::Use) && cur.at_punct('<', 1)) || is_path_segment_ident(cur.at()) || cur.at(Op::PathSep) ||
         cur.at_group(Delim::None);
}

// Needs at least one bound; a caller that permits an empty list checks `at_type_bound_start`
// first, as `parse_keyword_bounds` does.
Result<NodeId> parse_type_bound_list(Cursor& cur, bool single) {
  Open list = cur.open(SyntaxKind::TypeBoundList);
  KELVO_CHECK(parse_type_bound(cur));
  if (!single) KELVO_CHECK(continue_bounds(cur));
  return cur.complete(list);
}

Result<NodeId> parse_ret_type(Cursor& cur, bool allow_bounds) {
  Open ret = cur.open(SyntaxKind::RetType);
  KELVO_CHECK(cur.expect(Op::RArrow));
  KELVO_CHECK(parse_type_impl(cur, allow_bounds));
  return cur.complete(ret);
}

}  // namespace kelvo::syntax
