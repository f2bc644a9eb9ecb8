// Names, lifetimes and paths: `a::b::<T>`, `Fn(A) -> B`, `<T as Trait>::x`, generic arguments.
#include "platform/syntax/parse_internal.hpp"

namespace kelvo::syntax {
namespace {

// Keywords that may stand as a path segment; `try` and `dyn` are ordinary names in
// edition 2015 code (`try!(e)`, `dyn::f()`), and rustc reads `dyn::x` as a path in any edition.
bool is_segment_keyword(Kw k) {
  return k == Kw::SelfValue || k == Kw::Super || k == Kw::Crate || k == Kw::SelfType || k == Kw::Try || k == Kw::Dyn;
}

Error ident_error(const Cursor& cur) {
  const Token& t = cur.at();
  if (!cur.eof() && t.is_ident() && !t.raw()) {
    if (t.text() == "_") return cur.error(diagnostic<Diag::ExpectedIdentifierNotUnderscore>());
    return cur.error(diagnostic<Diag::ExpectedIdentifierNotKeyword>(t.text()));
  }
  return cur.error(diagnostic<Diag::ExpectedIdentifier>());
}

// `<` type [`as` PathType] `>`
Result<NodeId> parse_qualified_self(Cursor& cur) {
  Open q = cur.open(SyntaxKind::QualifiedSelf);
  cur.bump();
  KELVO_CHECK(parse_type(cur));
  if (cur.eat(Kw::As)) {
    Open trait = cur.open(SyntaxKind::PathType);
    KELVO_CHECK(parse_path(cur, PathStyle::Type));
    cur.complete(trait);
  }
  KELVO_CHECK(cur.expect_punct('>'));
  return cur.complete(q);
}

// `(` type,* `)` of `Fn(A, B)`.
Result<NodeId> parse_parenthesized_args(Cursor& cur) {
  Open args = cur.open(SyntaxKind::ParenthesizedArgs);
  KELVO_CHECK(parse_group_list(cur, [](Cursor& inner) { return parse_type(inner); }));
  return cur.complete(args);
}

Result<NodeId> parse_path_segment(Cursor& cur, PathStyle style) {
  Open seg = cur.open(SyntaxKind::PathSegment);
  KELVO_CHECK(parse_name_ref(cur));
  if (style == PathStyle::Mod) return cur.complete(seg);
  const Token& next = cur.at();  // one look, then plain tests of it
  bool turbofish = next.is_punct(':') && cur.at(Op::PathSep) && cur.at_punct('<', 2);
  // `<=` after a type is a comparison (`x as u8 <= y`), never generic arguments.
  bool angle = next.is_punct('<') && !(next.spacing() == Spacing::Joint && cur.at_punct('=', 1));
  if (turbofish || (style == PathStyle::Type && angle)) {
    if (turbofish) cur.bump(Op::PathSep);
    KELVO_CHECK(parse_generic_args(cur));
  } else if (style == PathStyle::Type && next.is_open(Delim::Paren)) {
    KELVO_CHECK(parse_parenthesized_args(cur));
    if (cur.at(Op::RArrow)) KELVO_CHECK(parse_ret_type(cur, false));
  }
  return cur.complete(seg);
}

// An associated item constraint starts here: `Name =`, `Name:` or `Name<...> =`.
bool at_assoc_constraint(const Cursor& cur) {
  if (!cur.at_ident() || is_keyword(keyword_of(cur.at().text()))) return false;
  Cursor c = cur;
  c.bump();
  if (c.at_punct('<')) {
    // Skip the balanced `<...>` by tokens (an arrow's `>` does not close), rather than
    // parsing it twice, which would be exponential in the nesting. Nesting the parser
    // refuses anyway ends the scan, or every level would scan to the end.
    int depth = 0;
    bool after_minus = false;
    do {
      if (c.eof() || depth > ParseState::kMaxDepth) return false;
      if (c.at_punct('<')) ++depth;
      if (c.at_punct('>') && !after_minus) --depth;
      after_minus = c.at_punct('-') && c.at().spacing() == Spacing::Joint;
      c.reset(c.stream().tree_end(c.pos()));
    } while (depth > 0);
  }
  if (c.at_punct('=')) {
    const Token& eq = c.at();
    return !(eq.spacing() == Spacing::Joint && (c.at_punct('=', 1) || c.at_punct('>', 1)));
  }
  return c.at_punct(':') && !c.at(Op::PathSep);
}

bool at_const_arg_start(const Cursor& cur) {
  const Token& t = cur.at();
  return t.is_literal() || t.is(Kw::True) || t.is(Kw::False) || t.is_open(Delim::Brace) ||
         (t.is_punct('-') && cur.at_literal(1));
}

Result<NodeId> parse_generic_arg(Cursor& cur) {
  if (at_lifetime(cur)) {
    Open arg = cur.open(SyntaxKind::LifetimeArg);
    KELVO_CHECK(parse_lifetime(cur));
    return cur.complete(arg);
  }
  if (at_const_arg_start(cur)) return parse_const_arg(cur);
  if (at_assoc_constraint(cur)) {
    Open arg = cur.open(SyntaxKind::AssocTypeArg);
    KELVO_CHECK(parse_name_ref(cur));
    if (cur.at_punct('<')) KELVO_CHECK(parse_generic_args(cur));
    if (cur.eat_punct(':')) {
      KELVO_CHECK(parse_type_bound_list(cur));
      return cur.complete(arg);
    }
    cur.bump();  // `=`
    if (at_const_arg_start(cur)) {
      KELVO_CHECK(parse_const_arg(cur));
    } else {
      KELVO_CHECK(parse_type(cur));
    }
    return cur.complete(arg);
  }
  Open arg = cur.open(SyntaxKind::TypeArg);
  if (cur.at_group(Delim::None)) {
    // A macro's fragment: a type (`$t:ty`), or else an expression (`$n:expr`) as a const argument.
    Cursor::Saved before = cur.save();
    if (!parse_type(cur)) {
      cur.restore(before);
      cur.abandon(arg);
      Open value = cur.open(SyntaxKind::ConstArg);
      KELVO_CHECK(parse_invisible_group(cur, SyntaxKind::GroupExpr, [](Cursor& in) { return parse_expr(in); }));
      return cur.complete(value);
    }
    return cur.complete(arg);
  }
  KELVO_CHECK(parse_type(cur));
  return cur.complete(arg);
}

}  // namespace

bool at_lifetime(const Cursor& cur, std::size_t n) {
  const Token* q = cur.peek(n);
  if (!q) return false;
  // A lifetime a declarative macro passed on (`$l:lifetime`) comes in an invisible group.
  if (q->is_open(Delim::None)) return q->partner() == 3 && q[1].is_punct('\'') && q[2].is_ident();
  return q->is_punct('\'') && q->spacing() == Spacing::Joint && cur.at_ident(n + 1);
}

bool at_path_sep(const Cursor& cur, std::size_t n) {
  return cur.at_punct(':', n) && cur.at(n).spacing() == Spacing::Joint && cur.at_punct(':', n + 1);
}

bool at_underscore(const Cursor& cur, std::size_t n) { return is_underscore(cur.at(n)); }

bool is_path_segment_ident(const Token& t) {
  return t.is_ident() && (!is_keyword(t.kw) || is_segment_keyword(t.kw)) && !t.is(Kw::Underscore);
}

bool at_path_start(const Cursor& cur) {
  const Token& t = cur.at();
  return is_path_segment_ident(t) || t.is_punct('<') || t.is_open(Delim::None) || (t.is_punct(':') && cur.at(Op::PathSep));
}

bool at_path_sep_segment(const Cursor& cur) {
  return cur.at_punct(':') && cur.at(Op::PathSep) && is_path_segment_ident(cur.at(2));
}

Result<const Token*> parse_ident(Cursor& cur) {
  const Token& t = cur.at();
  if (cur.eof() || !t.is_ident() || (is_keyword(t.kw) || t.is(Kw::Underscore))) return ident_error(cur);
  return &cur.bump();
}

Result<const Token*> parse_ident_any(Cursor& cur) {
  if (!cur.at_ident()) return cur.error(diagnostic<Diag::ExpectedIdent>());
  return &cur.bump();
}

Result<NodeId> parse_name(Cursor& cur) {
  Open name = cur.open(SyntaxKind::Name);
  KELVO_CHECK(parse_ident(cur));
  return cur.complete(name);
}

Result<NodeId> parse_name_or_underscore(Cursor& cur) {
  if (!at_underscore(cur)) return parse_name(cur);
  return cur.bump_node(SyntaxKind::Name);
}

Result<NodeId> parse_name_ref(Cursor& cur) {
  if (!is_path_segment_ident(cur.at())) return ident_error(cur);
  return cur.bump_node(SyntaxKind::NameRef);
}

Result<NodeId> parse_lifetime(Cursor& cur) {
  if (!at_lifetime(cur)) return cur.error(diagnostic<Diag::ExpectedLifetime>());
  Open lt = cur.open(SyntaxKind::Lifetime);
  if (cur.at_group(Delim::None)) {
    Cursor inner = cur.enter_group();
    inner.bump();
    inner.bump();
    return cur.complete(lt);
  }
  cur.bump();
  cur.bump();
  return cur.complete(lt);
}

Result<NodeId> parse_path(Cursor& cur, PathStyle style) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Open path = cur.open(SyntaxKind::Path);
  const Token& first = cur.at();
  if (first.is_open(Delim::None)) {
    // A path a declarative macro passed on (`$p:path`): its segments stand in this
    // path, between the group's delimiters.
    Cursor inner = cur.enter_group();
    KELVO_TRY(NodeId grouped, parse_path(inner, style));
    KELVO_CHECK(expect_end(inner));
    cur.dissolve(grouped);
    return cur.complete(path);
  }
  if (first.is_punct('<') && style != PathStyle::Mod) {
    KELVO_CHECK(parse_qualified_self(cur));
    KELVO_CHECK(cur.expect(Op::PathSep));
  } else if (first.is_punct(':')) {
    cur.eat(Op::PathSep);
  }
  for (;;) {
    KELVO_CHECK(parse_path_segment(cur, style));
    if (!at_path_sep_segment(cur)) break;
    cur.bump(Op::PathSep);
  }
  return cur.complete(path);
}

Result<NodeId> parse_generic_args(Cursor& cur) {
  Open list = cur.open(SyntaxKind::GenericArgList);
  KELVO_CHECK(parse_angle_list(cur, [&] { return parse_generic_arg(cur); }));
  return cur.complete(list);
}

Result<NodeId> parse_const_arg(Cursor& cur) {
  Open arg = cur.open(SyntaxKind::ConstArg);
  if (cur.at_group(Delim::Brace)) {
    KELVO_CHECK(parse_block_expr(cur));
    return cur.complete(arg);
  }
  cur.eat_punct('-');
  if (!cur.at_literal() && !cur.at(Kw::True) && !cur.at(Kw::False)) return cur.error(diagnostic<Diag::ExpectedLiteral>());
  cur.bump();
  return cur.complete(arg);
}

Status expect_end(const Cursor& cur) {
  if (!cur.eof()) return cur.error(diagnostic<Diag::UnexpectedToken>());
  return ok_status();
}

}  // namespace kelvo::syntax
