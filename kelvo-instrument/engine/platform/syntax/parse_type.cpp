// Types and type bounds.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

Result<Node> parse_type_impl(Cursor& cur, bool allow_bounds);
Result<Node> parse_type_bound(Cursor& cur);

Node single_token(SyntaxKind k, Cursor& cur) {
  Node n(k);
  cur.bump_into(n);
  return n;
}

// After a first bound: `+` Bound ... with an optional trailing `+`.
Status continue_bounds(Cursor& cur, Node& list) {
  while (cur.at_punct('+')) {
    cur.bump_into(list);
    if (!at_type_bound_start(cur)) break;
    KELVO_TRY(Node b, parse_type_bound(cur));
    list.add(std::move(b));
  }
  return ok_status();
}

// The modifiers and trait path of one bound (inside its parentheses, if any).
Status parse_trait_bound(Cursor& cur, Node& bound) {
  if (cur.at(Kw::For)) {
    KELVO_TRY(Node binder, parse_for_binder(cur));
    bound.add(std::move(binder));
  }
  if (cur.at_punct('~')) {
    cur.bump_into(bound);
    KELVO_CHECK(cur.expect(Kw::Const, bound));
  } else {
    cur.eat(Kw::Const, bound);
  }
  cur.eat(Kw::Async, bound);
  if (!cur.eat_punct('?', bound)) cur.eat_punct('!', bound);
  if (cur.at(Kw::For)) {
    KELVO_TRY(Node binder, parse_for_binder(cur));
    bound.add(std::move(binder));
  }
  KELVO_TRY(Node path, parse_path(cur, PathStyle::Type));
  bound.add(std::move(path));
  return ok_status();
}

Result<Node> parse_type_bound(Cursor& cur) {
  Node bound(SyntaxKind::TypeBound);
  if (at_lifetime(cur)) {
    KELVO_TRY(Node lt, parse_lifetime(cur));
    bound.add(std::move(lt));
  } else if (cur.at(Kw::Use) && cur.at_punct('<', 1)) {
    cur.bump_into(bound);
    Node args(SyntaxKind::UseBoundGenericArgs);
    KELVO_CHECK(parse_angle_list(cur, args, [&] {  // lifetimes and type parameters
      return at_lifetime(cur) ? parse_lifetime(cur) : parse_name_ref(cur);
    }));
    bound.add(std::move(args));
  } else if (cur.at_group(Delim::Paren)) {
    Cursor inner = cur.enter_group(bound);
    KELVO_CHECK(parse_trait_bound(inner, bound));
    KELVO_CHECK(expect_end(inner));
    cur.close_group(inner, bound);
  } else {
    KELVO_CHECK(parse_trait_bound(cur, bound));
  }
  return bound;
}

// `(` ... `)`: the unit type, a tuple, or one parenthesized type.
Result<Node> parse_paren_type(Cursor& cur) {
  Node n(SyntaxKind::TupleType);
  Cursor inner = cur.enter_group(n);
  std::size_t count = 0;
  bool trailing_comma = false;
  while (!inner.eof()) {
    KELVO_TRY(Node ty, parse_type(inner));
    n.add(std::move(ty));
    ++count;
    trailing_comma = false;
    if (inner.eof()) break;
    KELVO_CHECK(inner.expect_punct(',', n));
    trailing_comma = true;
  }
  cur.close_group(inner, n);
  if (count == 1 && !trailing_comma) n.kind = SyntaxKind::ParenType;
  return n;
}

Result<Node> parse_slice_type(Cursor& cur) {
  Node n(SyntaxKind::SliceType);
  Cursor inner = cur.enter_group(n);
  KELVO_TRY(Node ty, parse_type(inner));
  n.add(std::move(ty));
  if (inner.eat_punct(';', n)) {
    n.kind = SyntaxKind::ArrayType;
    KELVO_TRY(Node len, parse_expr(inner));
    n.add(std::move(len));
  }
  if (!inner.eof()) return inner.error(n.kind == SyntaxKind::ArrayType ? "unexpected token" : "expected `;` or `]`");
  cur.close_group(inner, n);
  return n;
}

Result<Node> parse_fn_ptr_type(Cursor& cur, std::optional<Node> binder) {
  Node n(SyntaxKind::FnPtrType);
  if (binder) n.add(std::move(*binder));
  cur.eat(Kw::Unsafe, n);
  if (cur.at(Kw::Extern)) {
    KELVO_TRY(Node abi, parse_abi(cur));
    n.add(std::move(abi));
  }
  KELVO_CHECK(cur.expect(Kw::Fn, n));
  if (!cur.at_group(Delim::Paren)) return cur.error("expected parentheses");
  KELVO_TRY(Node params, parse_param_list(cur, true));
  n.add(std::move(params));
  if (cur.at(Op::RArrow)) {
    KELVO_TRY(Node ret, parse_ret_type(cur, false));
    n.add(std::move(ret));
  }
  return n;
}

// A trait object made of bounds: `dyn A + B`, or bare `A + B` / `for<'a> A`.
Result<Node> finish_trait_object(Cursor& cur, Node first_bound, Node dyn_type, bool allow_bounds) {
  Node list(SyntaxKind::TypeBoundList);
  list.add(std::move(first_bound));
  if (allow_bounds) KELVO_CHECK(continue_bounds(cur, list));
  dyn_type.add(std::move(list));
  return dyn_type;
}

Result<Node> parse_path_like_type(Cursor& cur, bool allow_bounds) {
  KELVO_TRY(Node path, parse_path(cur, PathStyle::Type));
  if (cur.at_punct('!') && (cur.at_group(Delim::Paren, 1) || cur.at_group(Delim::Bracket, 1) ||
                            cur.at_group(Delim::Brace, 1))) {
    Node mt(SyntaxKind::MacroType);
    KELVO_TRY(Node call, parse_macro_call_rest(cur, std::move(path)));
    mt.add(std::move(call));
    return mt;
  }
  if (allow_bounds && cur.at_punct('+')) {
    Node bound(SyntaxKind::TypeBound);
    bound.add(std::move(path));
    return finish_trait_object(cur, std::move(bound), Node(SyntaxKind::DynTraitType), true);
  }
  Node pt(SyntaxKind::PathType);
  pt.add(std::move(path));
  return pt;
}

// `dyn` starts a trait object unless it is a path segment (`dyn::x`, from edition 2015).
bool at_dyn(const Cursor& cur) { return cur.at(Kw::Dyn) && !at_path_sep(cur, 1); }

// `impl` or `dyn` and their bounds; the list may be missing (rustc refuses that after parsing).
Result<Node> parse_keyword_bounds(Cursor& cur, SyntaxKind kind, bool allow_bounds) {
  Node n(kind);
  cur.bump_into(n);
  if (!at_type_bound_start(cur)) return n;
  KELVO_TRY(Node bounds, parse_type_bound_list(cur, !allow_bounds));
  n.add(std::move(bounds));
  return n;
}

Result<Node> parse_type_impl(Cursor& cur, bool allow_bounds) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  const Token& t = cur.at();
  if (cur.eof()) return cur.error("expected type");
  if (t.is_open()) {
    switch (t.delim) {
      case Delim::Paren: return parse_paren_type(cur);
      case Delim::Bracket: return parse_slice_type(cur);
      case Delim::None: return parse_invisible_group(cur, SyntaxKind::GroupType, parse_type);
      case Delim::Brace: return cur.error("expected type");
    }
  }
  if (t.is_punct('&')) {
    Node n(SyntaxKind::RefType);
    cur.bump_into(n);
    if (at_lifetime(cur)) {
      KELVO_TRY(Node lt, parse_lifetime(cur));
      n.add(std::move(lt));
    }
    cur.eat(Kw::Mut, n);
    KELVO_TRY(Node inner, parse_type_impl(cur, false));
    n.add(std::move(inner));
    return n;
  }
  if (t.is_punct('*')) {
    Node n(SyntaxKind::PtrType);
    cur.bump_into(n);
    if (!cur.eat(Kw::Const, n) && !cur.eat(Kw::Mut, n)) return cur.error("expected `mut` or `const`");
    KELVO_TRY(Node inner, parse_type_impl(cur, false));
    n.add(std::move(inner));
    return n;
  }
  if (t.is_punct('!')) return single_token(SyntaxKind::NeverType, cur);
  if (at_underscore(cur)) return single_token(SyntaxKind::InferType, cur);
  if (cur.at(Kw::Fn) || cur.at(Kw::Unsafe) || cur.at(Kw::Extern)) return parse_fn_ptr_type(cur, std::nullopt);
  if (cur.at(Kw::For)) {
    KELVO_TRY(Node binder, parse_for_binder(cur));
    if (cur.at(Kw::Fn) || cur.at(Kw::Unsafe) || cur.at(Kw::Extern))
      return parse_fn_ptr_type(cur, std::move(binder));
    Node bound(SyntaxKind::TypeBound);
    bound.add(std::move(binder));
    KELVO_CHECK(parse_trait_bound(cur, bound));
    return finish_trait_object(cur, std::move(bound), Node(SyntaxKind::DynTraitType), allow_bounds);
  }
  if (cur.at(Kw::Impl)) return parse_keyword_bounds(cur, SyntaxKind::ImplTraitType, allow_bounds);
  if (at_dyn(cur)) return parse_keyword_bounds(cur, SyntaxKind::DynTraitType, allow_bounds);
  if (t.is_punct('?') && allow_bounds) {
    KELVO_TRY(Node bound, parse_type_bound(cur));
    return finish_trait_object(cur, std::move(bound), Node(SyntaxKind::DynTraitType), true);
  }
  if (at_path_start(cur)) return parse_path_like_type(cur, allow_bounds);
  return cur.error("expected type");
}

}  // namespace

Result<Node> parse_type(Cursor& cur) { return parse_type_impl(cur, true); }
Result<Node> parse_type_no_bounds(Cursor& cur) { return parse_type_impl(cur, false); }

bool at_type_bound_start(const Cursor& cur) {
  return at_lifetime(cur) || cur.at_punct('?') || cur.at_punct('~') || cur.at_group(Delim::Paren) ||
         cur.at(Kw::For) || cur.at(Kw::Const) || cur.at(Kw::Async) ||
         (cur.at(Kw::Use) && cur.at_punct('<', 1)) || is_path_segment_ident(cur.at()) || cur.at(Op::PathSep) ||
         cur.at_group(Delim::None);
}

Result<Node> parse_type_bound_list(Cursor& cur, bool single) {
  Node list(SyntaxKind::TypeBoundList);
  KELVO_TRY(Node first, parse_type_bound(cur));
  list.add(std::move(first));
  if (!single) KELVO_CHECK(continue_bounds(cur, list));
  return list;
}

Result<Node> parse_ret_type(Cursor& cur, bool allow_bounds) {
  Node ret(SyntaxKind::RetType);
  KELVO_CHECK(cur.expect(Op::RArrow, ret));
  KELVO_TRY(Node ty, parse_type_impl(cur, allow_bounds));
  ret.add(std::move(ty));
  return ret;
}

}  // namespace kelvo::syntax
