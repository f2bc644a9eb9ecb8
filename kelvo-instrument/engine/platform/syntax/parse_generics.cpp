// Generic parameters, `for<...>` binders and where clauses.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

Result<NodeId> parse_lifetime_param(Cursor& cur, Open param) {
  // The caller opened the node before it knew which parameter was coming, so the kind is corrected
  // here, ahead of `complete`.
  param.kind = SyntaxKind::LifetimeParam;
  KELVO_CHECK(parse_lifetime(cur));
  if (!cur.eat_punct(':')) return cur.complete(param);
  // Bounds are optional after the colon and a trailing `+` is accepted, because the loop simply
  // ends when no lifetime follows.
  while (at_lifetime(cur)) {
    KELVO_CHECK(parse_lifetime(cur));
    if (!cur.eat_punct('+')) break;
  }
  return cur.complete(param);
}

Result<NodeId> parse_const_param(Cursor& cur, Open param) {
  param.kind = SyntaxKind::ConstParam;
  cur.bump();  // `const`
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(cur.expect_punct(':'));
  KELVO_CHECK(parse_type(cur));
  if (!cur.eat_punct('=')) return cur.complete(param);
  // Blocks, literals, a leading `-` and the two booleans are the defaults read as a ConstArg.
  if (cur.at_group(Delim::Brace) || cur.at_literal() || cur.at_punct('-') || cur.at(Kw::True) ||
      cur.at(Kw::False)) {
    KELVO_CHECK(parse_const_arg(cur));
  } else {
    // A named constant: a path, read as a type so that the closing `>` is not a comparison.
    KELVO_CHECK(parse_type_no_bounds(cur));
  }
  return cur.complete(param);
}

Result<NodeId> parse_type_param(Cursor& cur, Open param) {
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(parse_opt_colon_bounds(cur));
  if (cur.eat_punct('=')) KELVO_CHECK(parse_type(cur));
  return cur.complete(param);
}

Result<NodeId> parse_generic_param(Cursor& cur) {
  // Opened before the attributes so that they become children of the parameter. TypeParam is
  // provisional: the lifetime and const parsers replace it.
  Open param = cur.open(SyntaxKind::TypeParam);
  KELVO_CHECK(parse_outer_attrs(cur));
  if (at_lifetime(cur)) return parse_lifetime_param(cur, param);
  if (cur.at(Kw::Const)) return parse_const_param(cur, param);
  return parse_type_param(cur, param);
}

Result<NodeId> parse_where_pred(Cursor& cur) {
  Open pred = cur.open(SyntaxKind::WherePred);
  if (cur.at(Kw::For)) KELVO_CHECK(parse_for_binder(cur));
  if (at_lifetime(cur)) {
    KELVO_CHECK(parse_lifetime(cur));
  } else {
    KELVO_CHECK(parse_type(cur));
  }
  // Looks at the colon without taking it, since the bounds parser consumes it and would accept its
  // absence silently.
  if (!cur.at_punct(':')) return cur.error(diagnostic<Diag::Expected>(":"));
  KELVO_CHECK(parse_opt_colon_bounds(cur));
  return cur.complete(pred);
}

}  // namespace

Result<NodeId> parse_generic_params(Cursor& cur) {
  // Lists can nest through a `for<...>` binder inside a bound, so each one counts towards the
  // depth limit.
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Open list = cur.open(SyntaxKind::GenericParamList);
  KELVO_CHECK(parse_angle_list(cur, [&] { return parse_generic_param(cur); }));
  return cur.complete(list);
}

Status parse_opt_colon_bounds(Cursor& cur) {
  if (!cur.eat_punct(':')) return ok_status();
  // `T:` with nothing after it is valid and adds no TypeBoundList node.
  if (!at_type_bound_start(cur)) return ok_status();
  KELVO_CHECK(parse_type_bound_list(cur));
  return ok_status();
}

Result<NodeId> parse_for_binder(Cursor& cur) {
  Open binder = cur.open(SyntaxKind::ForBinder);
  KELVO_CHECK(cur.expect(Kw::For));
  KELVO_CHECK(parse_generic_params(cur));
  return cur.complete(binder);
}

Result<NodeId> parse_where_clause(Cursor& cur) {
  Open clause = cur.open(SyntaxKind::WhereClause);
  KELVO_CHECK(cur.expect(Kw::Where));
  // Tested again after every comma, which permits both an empty clause and a trailing comma.
  while (!cur.eof() && !cur.at_group(Delim::Brace) && !cur.at_punct(';') && !cur.at_punct('=')) {
    KELVO_CHECK(parse_where_pred(cur));
    // Without a comma the clause is over; whatever follows is left to the caller.
    if (!cur.eat_punct(',')) break;
  }
  return cur.complete(clause);
}

}  // namespace kelvo::syntax
