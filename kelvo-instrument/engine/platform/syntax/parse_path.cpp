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
  if (!cur.eof() && t.is_ident() && !t.raw) {
    if (t.text == "_") return cur.error("expected identifier, found reserved identifier `_`");
    return cur.error("expected identifier, found keyword `" + t.text + "`");
  }
  return cur.error("expected identifier");
}

// `<` type [`as` PathType] `>`
Result<Node> parse_qualified_self(Cursor& cur) {
  Node q(SyntaxKind::QualifiedSelf);
  cur.bump_into(q);
  KELVO_TRY(Node self_ty, parse_type(cur));
  q.add(std::move(self_ty));
  if (cur.eat(Kw::As, q)) {
    Node trait(SyntaxKind::PathType);
    KELVO_TRY(Node path, parse_path(cur, PathStyle::Type));
    trait.add(std::move(path));
    q.add(std::move(trait));
  }
  KELVO_CHECK(cur.expect_punct('>', q));
  return q;
}

// `(` type,* `)` of `Fn(A, B)`.
Result<Node> parse_parenthesized_args(Cursor& cur) {
  Node args(SyntaxKind::ParenthesizedArgs);
  KELVO_CHECK(parse_group_list(cur, args, [](Cursor& inner) { return parse_type(inner); }));
  return args;
}

Result<Node> parse_path_segment(Cursor& cur, PathStyle style) {
  Node seg(SyntaxKind::PathSegment);
  KELVO_TRY(Node name, parse_name_ref(cur));
  seg.add(std::move(name));
  if (style == PathStyle::Mod) return seg;
  bool turbofish = cur.at(Op::PathSep) && cur.at_punct('<', 2);
  // `<=` after a type is a comparison (`x as u8 <= y`), never generic arguments.
  bool angle = cur.at_punct('<') && !(cur.at().spacing == Spacing::Joint && cur.at_punct('=', 1));
  if (turbofish || (style == PathStyle::Type && angle)) {
    if (turbofish) cur.bump(Op::PathSep, seg);
    KELVO_TRY(Node args, parse_generic_args(cur));
    seg.add(std::move(args));
  } else if (style == PathStyle::Type && cur.at_group(Delim::Paren)) {
    KELVO_TRY(Node args, parse_parenthesized_args(cur));
    seg.add(std::move(args));
    if (cur.at(Op::RArrow)) {
      KELVO_TRY(Node ret, parse_ret_type(cur, false));
      seg.add(std::move(ret));
    }
  }
  return seg;
}

// An associated item constraint starts here: `Name =`, `Name:` or `Name<...> =`.
bool at_assoc_constraint(const Cursor& cur) {
  if (!cur.at_ident() || is_keyword(keyword_of(cur.at().text))) return false;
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
      after_minus = c.at_punct('-') && c.at().spacing == Spacing::Joint;
      c.reset(c.stream().tree_end(c.pos()));
    } while (depth > 0);
  }
  if (c.at_punct('=')) {
    const Token& eq = c.at();
    return !(eq.spacing == Spacing::Joint && (c.at_punct('=', 1) || c.at_punct('>', 1)));
  }
  return c.at_punct(':') && !c.at(Op::PathSep);
}

bool at_const_arg_start(const Cursor& cur) {
  return cur.at_literal() || cur.at(Kw::True) || cur.at(Kw::False) || cur.at_group(Delim::Brace) ||
         (cur.at_punct('-') && cur.at_literal(1));
}

Result<Node> parse_generic_arg(Cursor& cur) {
  if (at_lifetime(cur)) {
    Node arg(SyntaxKind::LifetimeArg);
    KELVO_TRY(Node lt, parse_lifetime(cur));
    arg.add(std::move(lt));
    return arg;
  }
  if (at_const_arg_start(cur)) return parse_const_arg(cur);
  if (at_assoc_constraint(cur)) {
    Node arg(SyntaxKind::AssocTypeArg);
    KELVO_TRY(Node name, parse_name_ref(cur));
    arg.add(std::move(name));
    if (cur.at_punct('<')) {
      KELVO_TRY(Node args, parse_generic_args(cur));
      arg.add(std::move(args));
    }
    if (cur.eat_punct(':', arg)) {
      KELVO_TRY(Node bounds, parse_type_bound_list(cur));
      arg.add(std::move(bounds));
      return arg;
    }
    cur.bump_into(arg);  // `=`
    if (at_const_arg_start(cur)) {
      KELVO_TRY(Node value, parse_const_arg(cur));
      arg.add(std::move(value));
    } else {
      KELVO_TRY(Node ty, parse_type(cur));
      arg.add(std::move(ty));
    }
    return arg;
  }
  Node arg(SyntaxKind::TypeArg);
  if (cur.at_group(Delim::None)) {
    // A macro's fragment: a type (`$t:ty`), or else an expression (`$n:expr`) as a const argument.
    Cursor c = cur;
    auto ty = parse_type(c);
    if (!ty) {
      Node value(SyntaxKind::ConstArg);
      KELVO_TRY(Node e, parse_invisible_group(cur, SyntaxKind::GroupExpr, [](Cursor& in) { return parse_expr(in); }));
      value.add(std::move(e));
      return value;
    }
    cur = c;
    arg.add(std::move(ty).value());
    return arg;
  }
  KELVO_TRY(Node ty, parse_type(cur));
  arg.add(std::move(ty));
  return arg;
}

}  // namespace

bool at_lifetime(const Cursor& cur, std::size_t n) {
  const Token* q = cur.peek(n);
  if (!q) return false;
  // A lifetime a declarative macro passed on (`$l:lifetime`) comes in an invisible group.
  if (q->is_open(Delim::None)) return q->partner == 3 && q[1].is_punct('\'') && q[2].is_ident();
  return q->is_punct('\'') && q->spacing == Spacing::Joint && cur.at_ident(n + 1);
}

bool at_path_sep(const Cursor& cur, std::size_t n) {
  return cur.at_punct(':', n) && cur.at(n).spacing == Spacing::Joint && cur.at_punct(':', n + 1);
}

bool at_underscore(const Cursor& cur, std::size_t n) { return cur.at(Kw::Underscore, n) || cur.at_punct('_', n); }

bool is_path_segment_ident(const Token& t) {
  return t.is_ident() && (!is_keyword(t.kw) || is_segment_keyword(t.kw)) && !t.is(Kw::Underscore);
}

bool at_path_start(const Cursor& cur) {
  return is_path_segment_ident(cur.at()) || cur.at(Op::PathSep) || cur.at_punct('<') || cur.at_group(Delim::None);
}

bool at_path_sep_segment(const Cursor& cur) { return cur.at(Op::PathSep) && is_path_segment_ident(cur.at(2)); }

Result<Token> parse_ident(Cursor& cur) {
  const Token& t = cur.at();
  if (cur.eof() || !t.is_ident() || (is_keyword(t.kw) || t.is(Kw::Underscore))) return ident_error(cur);
  return cur.bump();
}

Result<Token> parse_ident_any(Cursor& cur) {
  if (!cur.at_ident()) return cur.error("expected ident");
  return cur.bump();
}

Result<Node> parse_name(Cursor& cur) {
  KELVO_TRY(Token t, parse_ident(cur));
  Node name(SyntaxKind::Name);
  name.add(std::move(t));
  return name;
}

Result<Node> parse_name_or_underscore(Cursor& cur) {
  if (!at_underscore(cur)) return parse_name(cur);
  Node name(SyntaxKind::Name);
  cur.bump_into(name);
  return name;
}

Result<Node> parse_name_ref(Cursor& cur) {
  if (!is_path_segment_ident(cur.at())) return ident_error(cur);
  Node name(SyntaxKind::NameRef);
  cur.bump_into(name);
  return name;
}

Result<Node> parse_lifetime(Cursor& cur) {
  if (!at_lifetime(cur)) return cur.error("expected lifetime");
  Node lt(SyntaxKind::Lifetime);
  if (cur.at_group(Delim::None)) {
    Cursor inner = cur.enter_group(lt);
    inner.bump_into(lt);
    inner.bump_into(lt);
    cur.close_group(inner, lt);
    return lt;
  }
  cur.bump_into(lt);
  cur.bump_into(lt);
  return lt;
}

Result<Node> parse_path(Cursor& cur, PathStyle style) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node path(SyntaxKind::Path);
  if (cur.at_group(Delim::None)) {
    // A path a declarative macro passed on (`$p:path`): its segments stand in this
    // path, between the group's delimiters.
    Cursor inner = cur.enter_group(path);
    KELVO_TRY(Node grouped, parse_path(inner, style));
    KELVO_CHECK(expect_end(inner));
    for (auto& c : grouped.children) path.children.push_back(std::move(c));
    cur.close_group(inner, path);
    return path;
  }
  if (cur.at_punct('<') && style != PathStyle::Mod) {
    KELVO_TRY(Node q, parse_qualified_self(cur));
    path.add(std::move(q));
    KELVO_CHECK(cur.expect(Op::PathSep, path));
  } else {
    cur.eat(Op::PathSep, path);
  }
  for (;;) {
    KELVO_TRY(Node seg, parse_path_segment(cur, style));
    path.add(std::move(seg));
    if (!at_path_sep_segment(cur)) break;
    cur.bump(Op::PathSep, path);
  }
  return path;
}

Result<Node> parse_generic_args(Cursor& cur) {
  Node list(SyntaxKind::GenericArgList);
  KELVO_CHECK(parse_angle_list(cur, list, [&] { return parse_generic_arg(cur); }));
  return list;
}

Result<Node> parse_const_arg(Cursor& cur) {
  Node arg(SyntaxKind::ConstArg);
  if (cur.at_group(Delim::Brace)) {
    KELVO_TRY(Node block, parse_block_expr(cur));
    arg.add(std::move(block));
    return arg;
  }
  cur.eat_punct('-', arg);
  if (!cur.at_literal() && !cur.at(Kw::True) && !cur.at(Kw::False)) return cur.error("expected literal");
  cur.bump_into(arg);
  return arg;
}

Status expect_end(const Cursor& cur) {
  if (!cur.eof()) return cur.error("unexpected token");
  return ok_status();
}

}  // namespace kelvo::syntax
