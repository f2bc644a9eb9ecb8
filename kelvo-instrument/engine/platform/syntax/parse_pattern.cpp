// Patterns.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

Result<Node> parse_pat_single(Cursor& cur);

bool at_range_op(const Cursor& cur) { return cur.at(Op::DotDot); }

void bump_range_op(Cursor& cur, Node& node) {
  if (cur.at(Op::DotDotEq)) cur.bump(Op::DotDotEq, node);
  else if (cur.at(Op::DotDotDot)) cur.bump(Op::DotDotDot, node);
  else cur.bump(Op::DotDot, node);
}

bool at_literal_start(const Cursor& cur) {
  return cur.at_literal() || cur.at(Kw::True) || cur.at(Kw::False) || (cur.at_punct('-') && cur.at_literal(1));
}

// A range bound can start here (the end of `a..`, `..=b`).
bool at_range_bound_start(const Cursor& cur) {
  return cur.at_literal() || (cur.at_punct('-') && cur.at_literal(1)) || at_path_start(cur);
}

Result<Node> parse_literal_pat(Cursor& cur) {
  Node lit(SyntaxKind::LiteralPat);
  cur.eat_punct('-', lit);
  if (!cur.at_literal() && !cur.at(Kw::True) && !cur.at(Kw::False)) return cur.error("expected literal");
  cur.bump_into(lit);
  return lit;
}

Result<Node> parse_range_bound(Cursor& cur) {
  if (at_literal_start(cur)) return parse_literal_pat(cur);
  Node p(SyntaxKind::PathPat);
  KELVO_TRY(Node path, parse_path(cur, PathStyle::Expr));
  p.add(std::move(path));
  return p;
}

// The range operator and the optional end, after an optional start.
Result<Node> finish_range(Cursor& cur, std::optional<Node> start) {
  Node range(SyntaxKind::RangePat);
  if (start) range.add(std::move(*start));
  bool needs_end = cur.at(Op::DotDotEq) || cur.at(Op::DotDotDot);  // only `a..` may stand open
  bump_range_op(cur, range);
  if (needs_end || at_range_bound_start(cur)) {
    KELVO_TRY(Node end, parse_range_bound(cur));
    range.add(std::move(end));
  }
  return range;
}

// [`ref`] [`mut`] Name [`@` pattern]
Result<Node> parse_ident_pat(Cursor& cur) {
  Node pat(SyntaxKind::IdentPat);
  cur.eat(Kw::Ref, pat);
  cur.eat(Kw::Mut, pat);
  KELVO_TRY(Node name, parse_name(cur));
  pat.add(std::move(name));
  if (cur.eat_punct('@', pat)) {
    KELVO_TRY(Node sub, parse_pat_single(cur));
    pat.add(std::move(sub));
  }
  return pat;
}

// A parenthesized or bracketed group of top-level patterns into `pat`; a lone
// pattern in parentheses without a comma makes a ParenPat of a TuplePat.
Result<Node> parse_group_elements(Cursor& cur, Node pat) {
  std::size_t count = 0;
  bool trailing_comma = false;
  KELVO_CHECK(parse_group_list(cur, pat, [&](Cursor& inner) {
    ++count;
    auto p = parse_pattern(inner);
    trailing_comma = inner.at_punct(',');
    return p;
  }));
  if (pat.kind == SyntaxKind::TuplePat && count == 1 && !trailing_comma &&
      pat.first_node()->kind != SyntaxKind::RestPat)
    pat.kind = SyntaxKind::ParenPat;
  return pat;
}

Result<Node> parse_record_pat_field(Cursor& inner) {
  Node field(SyntaxKind::RecordPatField);
  KELVO_TRY(auto attrs, parse_outer_attrs(inner));
  for (auto& a : attrs) field.add(std::move(a));
  if ((inner.at_ident() || inner.at_literal()) && inner.at_punct(':', 1) && !at_path_sep(inner, 1)) {
    Node name(SyntaxKind::NameRef);
    inner.bump_into(name);
    field.add(std::move(name));
    inner.bump_into(field);  // `:`
    KELVO_TRY(Node pat, parse_pattern(inner));
    field.add(std::move(pat));
    return field;
  }
  inner.eat(Kw::Box, field);
  KELVO_TRY(Node pat, parse_ident_pat(inner));
  field.add(std::move(pat));
  return field;
}

Result<Node> parse_record_pat(Cursor& cur, Node path) {
  Node pat(SyntaxKind::RecordPat);
  pat.add(std::move(path));
  Node list(SyntaxKind::RecordPatFieldList);
  KELVO_CHECK(parse_group_list(cur, list, [](Cursor& inner) -> Result<Node> {
    if (inner.at(Op::DotDot) && !inner.at(Op::DotDotEq)) {
      Node rest(SyntaxKind::RestPat);
      inner.bump(Op::DotDot, rest);
      return rest;
    }
    return parse_record_pat_field(inner);
  }));
  pat.add(std::move(list));
  return pat;
}

Result<Node> parse_path_pat(Cursor& cur) {
  KELVO_TRY(Node path, parse_path(cur, PathStyle::Expr));
  if (cur.at_punct('!') && cur.at(1).is_open()) {
    Node mp(SyntaxKind::MacroPat);
    KELVO_TRY(Node call, parse_macro_call_rest(cur, std::move(path)));
    mp.add(std::move(call));
    return mp;
  }
  if (cur.at_group(Delim::Paren)) {
    Node pat(SyntaxKind::TupleStructPat);
    pat.add(std::move(path));
    return parse_group_elements(cur, std::move(pat));
  }
  if (cur.at_group(Delim::Brace)) return parse_record_pat(cur, std::move(path));
  Node pp(SyntaxKind::PathPat);
  pp.add(std::move(path));
  if (at_range_op(cur)) return finish_range(cur, std::move(pp));
  return pp;
}

// A lone identifier binds a name, unless what follows makes it a path.
bool at_binding(const Cursor& cur) {
  const Token& t = cur.at();
  if (!t.is_ident() || is_keyword(t.kw)) return false;
  Cursor c = cur;
  c.bump();
  if (c.at(Op::PathSep) || c.at_group(Delim::Paren) || c.at_group(Delim::Brace) || at_range_op(c)) return false;
  if (c.at_punct('!') && c.at(1).is_open()) return false;
  return true;
}

Result<Node> parse_pat_single(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  if (cur.eof()) return cur.error("expected pattern");
  const Token& t = cur.at();
  if (t.is_open()) {
    switch (t.delim) {
      case Delim::Paren: return parse_group_elements(cur, Node(SyntaxKind::TuplePat));
      case Delim::Bracket: return parse_group_elements(cur, Node(SyntaxKind::SlicePat));
      case Delim::None: {
        KELVO_TRY(Node g, parse_invisible_group(cur, SyntaxKind::GroupPat, parse_pattern));
        if (at_range_op(cur)) return finish_range(cur, std::move(g));
        return g;
      }
      case Delim::Brace: return cur.error("expected pattern");
    }
  }
  if (at_underscore(cur)) {
    Node w(SyntaxKind::WildcardPat);
    cur.bump_into(w);
    return w;
  }
  if (at_range_op(cur)) {
    if (cur.at(Op::DotDotEq) || cur.at(Op::DotDotDot)) return finish_range(cur, std::nullopt);
    Cursor c = cur;
    Node scratch;
    c.bump(Op::DotDot, scratch);
    if (c.at_literal() || (c.at_punct('-') && c.at_literal(1))) return finish_range(cur, std::nullopt);
    Node rest(SyntaxKind::RestPat);
    cur.bump(Op::DotDot, rest);
    return rest;
  }
  if (t.is_punct('&')) {
    Node r(SyntaxKind::RefPat);
    cur.bump_into(r);
    cur.eat(Kw::Mut, r);
    KELVO_TRY(Node inner, parse_pat_single(cur));
    r.add(std::move(inner));
    return r;
  }
  if (cur.at(Kw::Box)) {
    Node b(SyntaxKind::BoxPat);
    cur.bump_into(b);
    KELVO_TRY(Node inner, parse_pat_single(cur));
    b.add(std::move(inner));
    return b;
  }
  if (cur.at(Kw::Const) && cur.at_group(Delim::Brace, 1)) {
    Node c(SyntaxKind::ConstBlockPat);
    cur.bump_into(c);
    KELVO_TRY(Node block, parse_block(cur));
    c.add(std::move(block));
    return c;
  }
  if (at_literal_start(cur)) {
    KELVO_TRY(Node lit, parse_literal_pat(cur));
    if (at_range_op(cur)) return finish_range(cur, std::move(lit));
    return lit;
  }
  if (cur.at(Kw::Ref) || cur.at(Kw::Mut) || at_binding(cur)) return parse_ident_pat(cur);
  if (at_path_start(cur)) return parse_path_pat(cur);
  return cur.error("expected pattern");
}

}  // namespace

Result<Node> parse_pattern(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node alt(SyntaxKind::OrPat);
  bool leading = cur.eat_punct('|', alt);
  KELVO_TRY(Node first, parse_pat_single(cur));
  if (!leading && !cur.at_punct('|')) return first;
  alt.add(std::move(first));
  while (cur.eat_punct('|', alt)) {
    KELVO_TRY(Node next, parse_pat_single(cur));
    alt.add(std::move(next));
  }
  return alt;
}

Result<Node> parse_pattern_no_top_alt(Cursor& cur) { return parse_pat_single(cur); }

}  // namespace kelvo::syntax
