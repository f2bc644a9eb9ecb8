// Generic parameters, `for<...>` binders and where clauses.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

Result<Node> parse_lifetime_param(Cursor& cur, Node param) {
  param.kind = SyntaxKind::LifetimeParam;
  KELVO_TRY(Node lt, parse_lifetime(cur));
  param.add(std::move(lt));
  if (!cur.eat_punct(':', param)) return param;
  while (at_lifetime(cur)) {
    KELVO_TRY(Node bound, parse_lifetime(cur));
    param.add(std::move(bound));
    if (!cur.eat_punct('+', param)) break;
  }
  return param;
}

Result<Node> parse_const_param(Cursor& cur, Node param) {
  param.kind = SyntaxKind::ConstParam;
  cur.bump_into(param);  // `const`
  KELVO_TRY(Node name, parse_name(cur));
  param.add(std::move(name));
  KELVO_CHECK(cur.expect_punct(':', param));
  KELVO_TRY(Node ty, parse_type(cur));
  param.add(std::move(ty));
  if (!cur.eat_punct('=', param)) return param;
  if (cur.at_group(Delim::Brace) || cur.at_literal() || cur.at_punct('-') || cur.at(Kw::True) ||
      cur.at(Kw::False)) {
    KELVO_TRY(Node value, parse_const_arg(cur));
    param.add(std::move(value));
  } else {
    // A named constant: a path, read as a type so that the closing `>` is not a comparison.
    KELVO_TRY(Node value, parse_type_no_bounds(cur));
    param.add(std::move(value));
  }
  return param;
}

Result<Node> parse_type_param(Cursor& cur, Node param) {
  param.kind = SyntaxKind::TypeParam;
  KELVO_TRY(Node name, parse_name(cur));
  param.add(std::move(name));
  KELVO_CHECK(parse_opt_colon_bounds(cur, param));
  if (cur.eat_punct('=', param)) {
    KELVO_TRY(Node ty, parse_type(cur));
    param.add(std::move(ty));
  }
  return param;
}

Result<Node> parse_generic_param(Cursor& cur) {
  Node param(SyntaxKind::TypeParam);
  KELVO_TRY(auto attrs, parse_outer_attrs(cur));
  for (auto& a : attrs) param.add(std::move(a));
  if (at_lifetime(cur)) return parse_lifetime_param(cur, std::move(param));
  if (cur.at(Kw::Const)) return parse_const_param(cur, std::move(param));
  return parse_type_param(cur, std::move(param));
}

Result<Node> parse_where_pred(Cursor& cur) {
  Node pred(SyntaxKind::WherePred);
  if (cur.at(Kw::For)) {
    KELVO_TRY(Node binder, parse_for_binder(cur));
    pred.add(std::move(binder));
  }
  if (at_lifetime(cur)) {
    KELVO_TRY(Node lt, parse_lifetime(cur));
    pred.add(std::move(lt));
  } else {
    KELVO_TRY(Node ty, parse_type(cur));
    pred.add(std::move(ty));
  }
  if (!cur.at_punct(':')) return cur.error("expected `:`");
  KELVO_CHECK(parse_opt_colon_bounds(cur, pred));
  return pred;
}

}  // namespace

Result<Node> parse_generic_params(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node list(SyntaxKind::GenericParamList);
  KELVO_CHECK(parse_angle_list(cur, list, [&] { return parse_generic_param(cur); }));
  return list;
}

Status parse_opt_colon_bounds(Cursor& cur, Node& node) {
  if (!cur.eat_punct(':', node)) return ok_status();
  if (!at_type_bound_start(cur)) return ok_status();
  KELVO_TRY(Node bounds, parse_type_bound_list(cur));
  node.add(std::move(bounds));
  return ok_status();
}

Result<Node> parse_for_binder(Cursor& cur) {
  Node binder(SyntaxKind::ForBinder);
  KELVO_CHECK(cur.expect(Kw::For, binder));
  KELVO_TRY(Node params, parse_generic_params(cur));
  binder.add(std::move(params));
  return binder;
}

Result<Node> parse_where_clause(Cursor& cur) {
  Node clause(SyntaxKind::WhereClause);
  KELVO_CHECK(cur.expect(Kw::Where, clause));
  while (!cur.eof() && !cur.at_group(Delim::Brace) && !cur.at_punct(';') && !cur.at_punct('=')) {
    KELVO_TRY(Node pred, parse_where_pred(cur));
    clause.add(std::move(pred));
    if (!cur.eat_punct(',', clause)) break;
  }
  return clause;
}

}  // namespace kelvo::syntax
