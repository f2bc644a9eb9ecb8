// Patterns.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

Result<NodeId> parse_pat_single(Cursor& cur);

bool at_range_op(const Cursor& cur) { return cur.at(Op::DotDot); }

// The longer operators are tested first because the `..` test also matches the front of `..=` and
// `...`, and would leave their last character behind for the bound.
void bump_range_op(Cursor& cur) {
  if (cur.at(Op::DotDotEq)) cur.bump(Op::DotDotEq);
  else if (cur.at(Op::DotDotDot)) cur.bump(Op::DotDotDot);
  else cur.bump(Op::DotDot);
}

bool at_literal_start(const Cursor& cur) {
  const Token& t = cur.at();
  return t.is_literal() || t.is(Kw::True) || t.is(Kw::False) || (t.is_punct('-') && cur.at_literal(1));
}

// A range bound can start here (the end of `a..`, `..=b`).
bool at_range_bound_start(const Cursor& cur) {
  // Decides whether `a..` has an end. In a match arm `1.. if c`, the keyword `if` is no path
  // segment, so the range stays open and the rest is left to the caller.
  return cur.at_literal() || (cur.at_punct('-') && cur.at_literal(1)) || at_path_start(cur);
}

Result<NodeId> parse_literal_pat(Cursor& cur) {
  Open lit = cur.open(SyntaxKind::LiteralPat);
  cur.eat_punct('-');
  if (!cur.at_literal() && !cur.at(Kw::True) && !cur.at(Kw::False)) return cur.error(diagnostic<Diag::ExpectedLiteral>());
  cur.bump();
  return cur.complete(lit);
}

// When the operator demands an end and none is there, parse_path meets the missing name and
// reports it, which is why `1..=` fails with an expected identifier.
Result<NodeId> parse_range_bound(Cursor& cur) {
  if (at_literal_start(cur)) return parse_literal_pat(cur);
  Open p = cur.open(SyntaxKind::PathPat);
  KELVO_CHECK(parse_path(cur, PathStyle::Expr));
  return cur.complete(p);
}

// The range operator and the optional end, in `range` (opened before the start, if any).
Result<NodeId> finish_range(Cursor& cur, Open range) {
  range.kind = SyntaxKind::RangePat;
  bool needs_end = cur.at(Op::DotDotEq) || cur.at(Op::DotDotDot);  // only `a..` may stand open
  bump_range_op(cur);
  if (needs_end || at_range_bound_start(cur)) KELVO_CHECK(parse_range_bound(cur));
  return cur.complete(range);
}

// A range whose start is `start`, completed.
Result<NodeId> finish_range_after(Cursor& cur, NodeId start) {
  // For `1..=5` the LiteralPat of `1` is already closed; opening the RangePat before that node
  // makes it the first child.
  return finish_range(cur, cur.open_before(start, SyntaxKind::RangePat));
}

// [`ref`] [`mut`] Name [`@` pattern]
Result<NodeId> parse_ident_pat(Cursor& cur) {
  Open pat = cur.open(SyntaxKind::IdentPat);
  cur.eat(Kw::Ref);
  cur.eat(Kw::Mut);
  KELVO_CHECK(parse_name(cur));
  // Takes one alternative only: in `x @ A | B` the `|` is left to parse_pattern, so `x @ A` is the
  // first alternative and `B` the second.
  if (cur.eat_punct('@')) KELVO_CHECK(parse_pat_single(cur));
  return cur.complete(pat);
}

// A parenthesized or bracketed group of top-level patterns into `pat`; a lone
// pattern in parentheses without a comma makes a ParenPat of a TuplePat.
Result<NodeId> parse_group_elements(Cursor& cur, Open pat) {
  std::size_t count = 0;
  bool trailing_comma = false;
  std::optional<NodeId> first;
  KELVO_CHECK(parse_group_list(cur, [&](Cursor& inner) {
    ++count;
    auto p = parse_pattern(inner);
    if (p && !first) first = *p;
    // Overwritten for each element, so after the list it tells whether a comma followed the last
    // one.
    trailing_comma = inner.at_punct(',');
    return p;
  }));
  // `(a)` has count 1 and no comma and becomes a ParenPat, while `(a,)`, `()` and `(..)` stay
  // TuplePat. With count 1 and a list that parsed without error, `first` is set.
  if (pat.kind == SyntaxKind::TuplePat && count == 1 && !trailing_comma &&
      cur.tree().kind(*first) != SyntaxKind::RestPat)
    pat.kind = SyntaxKind::ParenPat;
  return cur.complete(pat);
}

Result<NodeId> parse_record_pat_field(Cursor& inner) {
  Open field = inner.open(SyntaxKind::RecordPatField);
  KELVO_CHECK(parse_outer_attrs(inner));
  // `b: c` and `0: g` name a field and give it a full pattern. Without the path separator test,
  // `a::B` would be split at its first colon.
  if ((inner.at_ident() || inner.at_literal()) && inner.at_punct(':', 1) && !at_path_sep(inner, 1)) {
    inner.bump_node(SyntaxKind::NameRef);
    inner.bump();  // `:`
    KELVO_CHECK(parse_pattern(inner));
    return inner.complete(field);
  }
  inner.eat(Kw::Box);
  KELVO_CHECK(parse_ident_pat(inner));
  return inner.complete(field);
}

Result<NodeId> parse_record_pat(Cursor& cur, NodeId path) {
  Open pat = cur.open_before(path, SyntaxKind::RecordPat);
  Open list = cur.open(SyntaxKind::RecordPatFieldList);
  KELVO_CHECK(parse_group_list(cur, [](Cursor& inner) -> Result<NodeId> {
    if (inner.at(Op::DotDot) && !inner.at(Op::DotDotEq)) {
      Open rest = inner.open(SyntaxKind::RestPat);
      inner.bump(Op::DotDot);
      return inner.complete(rest);
    }
    return parse_record_pat_field(inner);
  }));
  cur.complete(list);
  return cur.complete(pat);
}

Result<NodeId> parse_path_pat(Cursor& cur) {
  KELVO_TRY(NodeId path, parse_path(cur, PathStyle::Expr));
  if (cur.at_punct('!') && cur.at(1).is_open()) {
    KELVO_TRY(NodeId call, parse_macro_call_rest(cur, path));
    return cur.complete(cur.open_before(call, SyntaxKind::MacroPat));
  }
  if (cur.at_group(Delim::Paren)) return parse_group_elements(cur, cur.open_before(path, SyntaxKind::TupleStructPat));
  if (cur.at_group(Delim::Brace)) return parse_record_pat(cur, path);
  NodeId pp = cur.complete(cur.open_before(path, SyntaxKind::PathPat));
  if (at_range_op(cur)) return finish_range_after(cur, pp);
  return pp;
}

// A lone identifier binds a name, unless what follows makes it a path.
bool at_binding(const Cursor& cur) {
  const Token& t = cur.at();
  if (!t.is_ident() || is_keyword(t.kw)) return false;
  // Looks ahead on a copy, so `cur` does not move. `None` counts as a binding just like `x`, since
  // syntax alone cannot tell a constant from a new name; `MAX..=9` does not, because a range start
  // has to be a PathPat.
  Cursor c = cur;
  c.bump();
  const Token& next = c.at();
  if (next.is_open(Delim::Paren) || next.is_open(Delim::Brace) || c.at(Op::PathSep) || at_range_op(c)) return false;
  return !(next.is_punct('!') && c.at(1).is_open());
}

Result<NodeId> parse_pat_single(Cursor& cur) {
  // `&`, `box` and `@` recurse straight into this function, so the guard in parse_pattern alone
  // would not bound them.
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  if (cur.eof()) return cur.error(diagnostic<Diag::ExpectedPattern>());
  const Token& t = cur.at();
  if (t.is_open()) {
    switch (t.delim()) {
      case Delim::Paren: return parse_group_elements(cur, cur.open(SyntaxKind::TuplePat));
      case Delim::Bracket: return parse_group_elements(cur, cur.open(SyntaxKind::SlicePat));
      case Delim::None: {
        KELVO_TRY(NodeId g, parse_invisible_group(cur, SyntaxKind::GroupPat, parse_pattern));
        if (at_range_op(cur)) return finish_range_after(cur, g);
        return g;
      }
      case Delim::Brace: return cur.error(diagnostic<Diag::ExpectedPattern>());
    }
  }
  if (is_underscore(t)) return cur.bump_node(SyntaxKind::WildcardPat);
  if (t.is_punct('.') && at_range_op(cur)) {
    if (cur.at(Op::DotDotEq) || cur.at(Op::DotDotDot)) return finish_range(cur, cur.open(SyntaxKind::RangePat));
    // The copy looks past `..` while `cur` stays on the operator for finish_range. In `..5` a
    // literal follows and makes a RangePat; in `[a, .., z]` a comma follows and makes a RestPat.
    Cursor c = cur;
    c.bump(Op::DotDot);
    if (c.at_literal() || (c.at_punct('-') && c.at_literal(1))) return finish_range(cur, cur.open(SyntaxKind::RangePat));
    Open rest = cur.open(SyntaxKind::RestPat);
    cur.bump(Op::DotDot);
    return cur.complete(rest);
  }
  if (t.is_punct('&')) {
    Open r = cur.open(SyntaxKind::RefPat);
    // Takes a single `&`, so `&&x` recurses on the second one and yields a RefPat inside a RefPat.
    cur.bump();
    cur.eat(Kw::Mut);
    KELVO_CHECK(parse_pat_single(cur));
    return cur.complete(r);
  }
  if (t.is(Kw::Box)) {
    Open b = cur.open(SyntaxKind::BoxPat);
    cur.bump();
    KELVO_CHECK(parse_pat_single(cur));
    return cur.complete(b);
  }
  if (t.is(Kw::Const) && cur.at_group(Delim::Brace, 1)) {
    Open c = cur.open(SyntaxKind::ConstBlockPat);
    cur.bump();
    KELVO_CHECK(parse_block(cur));
    return cur.complete(c);
  }
  if (at_literal_start(cur)) {
    KELVO_TRY(NodeId lit, parse_literal_pat(cur));
    if (at_range_op(cur)) return finish_range_after(cur, lit);
    return lit;
  }
  // Must come before the at_path_start test, which accepts a lone identifier too and would turn
  // `x` into a PathPat.
  if (t.is(Kw::Ref) || t.is(Kw::Mut) || at_binding(cur)) return parse_ident_pat(cur);
  if (at_path_start(cur)) return parse_path_pat(cur);
  return cur.error(diagnostic<Diag::ExpectedPattern>());
}

}  // namespace

Result<NodeId> parse_pattern(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  // Opened before it is known to be needed, so that the first alternative already lies inside it;
  // the wrapper is dropped when no `|` shows up. A leading bar keeps it, so `| A` is an OrPat with
  // one child.
  Open alt = cur.open(SyntaxKind::OrPat);
  bool leading = cur.eat_punct('|');
  KELVO_TRY(NodeId first, parse_pat_single(cur));
  if (!leading && !cur.at_punct('|')) {
    cur.abandon(alt);  // one alternative: it stands alone
    return first;
  }
  while (cur.eat_punct('|')) KELVO_CHECK(parse_pat_single(cur));
  return cur.complete(alt);
}

// Only the top level stops at `|`: group elements go through parse_pattern, so `(a | b)` is still
// taken whole.
Result<NodeId> parse_pattern_no_top_alt(Cursor& cur) { return parse_pat_single(cur); }

}  // namespace kelvo::syntax
