// Items: the dispatch on an item's leading keywords, functions and their
// signatures, visibilities, and the whole-stream entries.
#include "platform/syntax/parse_item_internal.hpp"

namespace kelvo::syntax {
namespace {

bool is_one_of(Kw w, std::initializer_list<Kw> set) {
  for (auto s : set)
    if (w == s) return true;
  return false;
}

// The tree index after the outer attributes that start at `n`.
std::size_t skip_outer_attrs(const Cursor& cur, std::size_t n) {
  while (cur.at_punct('#', n) && cur.at_group(Delim::Bracket, n + 1)) n += 2;
  return n;
}

// `(crate)`, `(self)`, `(super)` or `(in ...)` at the cursor: a visibility's restriction.
// Anything else in parentheses after `pub` is a tuple field's type: `pub (A, B)`, `pub (crate::A)`.
bool at_visibility_restriction(const Cursor& cur) {
  if (!cur.at_group(Delim::Paren)) return false;
  const TokenStream& ts = cur.stream();
  std::size_t open = cur.pos();
  if (ts[open].partner() < 2) return false;
  const Token& first = ts[open + 1];
  if (!first.is_ident() || first.raw()) return false;
  if (first.is(Kw::In)) return true;
  return ts[open].partner() == 2 && (first.is(Kw::Crate) || first.is(Kw::SelfValue) || first.is(Kw::Super));
}

// An invisible group that a declarative macro made of a visibility (`$v:vis`): empty, or `pub ...`.
bool at_grouped_visibility(const Cursor& cur, std::size_t n = 0) {
  const Token* open = cur.peek(n);
  if (!open || !open->is_open(Delim::None)) return false;
  const TokenStream& ts = cur.stream();
  std::size_t o = static_cast<std::size_t>(open - ts.tokens().data());
  std::size_t close = o + open->partner();
  if (close == o + 1) return true;
  if (!ts[o + 1].is(Kw::Pub)) return false;
  std::size_t after = o + 2;  // nothing more, or one parenthesized restriction
  return after == close || (ts[after].is_open(Delim::Paren) && ts.tree_end(after) == close);
}

// Moves `c` past `n` token trees.
void skip_trees(Cursor& c, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) c.reset(c.stream().tree_end(c.pos()));
}

// An invisible group holding an item (`$i:item`), maybe inside more such groups. A loop, no
// deeper than the parse may still go, and each level a step of the parse's budget: it runs
// at every level of the parse, and what lies past either bound the parse itself refuses.
bool at_grouped_item(const Cursor& cur, std::size_t n = 0) {
  Cursor c = cur;
  skip_trees(c, n);
  ParseState& state = cur.state();
  for (int level = state.depth; level <= ParseState::kMaxDepth && state.steps <= state.max_steps; ++level) {
    ++state.steps;
    if (!c.at_group(Delim::None) || at_grouped_visibility(c)) return false;
    c = c.enter_group();
    std::size_t k = skip_outer_attrs(c, 0);
    if (c.at(Kw::Pub, k)) return true;
    if (c.at_group(Delim::None, k) && !at_grouped_visibility(c, k)) {
      skip_trees(c, k);
      continue;
    }
    if (at_grouped_visibility(c, k)) ++k;
    return item_kind_at(c, k).has_value();
  }
  return true;  // so the parse goes in and reports the depth
}

// `self` as a receiver: not the start of a path `self::x`.
bool at_self_word(const Cursor& cur, std::size_t n) { return cur.at(Kw::SelfValue, n) && !at_path_sep(cur, n + 1); }

bool at_self_param(const Cursor& cur) {
  if (at_self_word(cur, 0)) return true;
  if (cur.at(Kw::Mut) && at_self_word(cur, 1)) return true;
  if (!cur.at_punct('&')) return false;
  std::size_t n = 1;
  if (at_lifetime(cur, n)) n += cur.at_group(Delim::None, n) ? 1 : 2;
  if (cur.at(Kw::Mut, n)) ++n;
  return at_self_word(cur, n);
}

Result<NodeId> parse_self_param(Cursor& cur, Open param) {
  param.kind = SyntaxKind::SelfParam;
  if (cur.eat_punct('&')) {
    if (at_lifetime(cur)) KELVO_CHECK(parse_lifetime(cur));
    cur.eat(Kw::Mut);
    cur.bump();  // `self`
    return cur.complete(param);
  }
  cur.eat(Kw::Mut);
  cur.bump();  // `self`
  if (cur.eat_punct(':')) KELVO_CHECK(parse_type(cur));
  return cur.complete(param);
}

// `...` of a C-variadic function, after an optional `pattern :`.
Result<NodeId> finish_variadic(Cursor& cur, Open param) {
  param.kind = SyntaxKind::VariadicParam;
  cur.bump(Op::DotDotDot);
  return cur.complete(param);
}

// A function-pointer parameter has a name only when `name :` (or `_ :`) leads it.
bool at_named_fn_ptr_param(const Cursor& cur) {
  return (cur.at_ident() || at_underscore(cur)) && cur.at_punct(':', 1) && !at_path_sep(cur, 1);
}

Result<NodeId> parse_param(Cursor& cur, bool fn_ptr) {
  Open param = cur.open(SyntaxKind::Param);
  KELVO_CHECK(parse_outer_attrs(cur));
  if (cur.at(Op::DotDotDot)) return finish_variadic(cur, param);
  if (!fn_ptr && at_self_param(cur)) return parse_self_param(cur, param);
  if (!fn_ptr || at_named_fn_ptr_param(cur)) {
    KELVO_CHECK(parse_pattern_no_top_alt(cur));
    KELVO_CHECK(cur.expect_punct(':'));
    if (cur.at(Op::DotDotDot)) return finish_variadic(cur, param);
  }
  KELVO_CHECK(parse_type(cur));
  return cur.complete(param);
}

// `{` block `}` or `;` after a signature. A body that a declarative macro passed on
// (`$b:block`) is an invisible group around the block: its delimiters stand around the Block.
Status parse_fn_body(Cursor& cur) {
  if (cur.eat_punct(';')) return ok_status();
  if (cur.at_group(Delim::None) && cur.stream()[cur.pos() + 1].is_open(Delim::Brace)) {
    Cursor inner = cur.enter_group();
    KELVO_CHECK(parse_fn_body(inner));
    return expect_end(inner);
  }
  if (!cur.at_group(Delim::Brace)) return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  KELVO_CHECK(parse_block(cur));
  return ok_status();
}

Result<NodeId> parse_fn(Cursor& cur, Open item) {
  item.kind = SyntaxKind::Fn;
  cur.eat(Kw::Default);
  KELVO_CHECK(parse_signature(cur));
  KELVO_CHECK(parse_fn_body(cur));
  return cur.complete(item);
}

}  // namespace

std::optional<SyntaxKind> item_kind_at(const Cursor& cur, std::size_t n) {
  Kw w = cur.at(n).kw;
  if (w == Kw::None) return std::nullopt;  // every item starts with a keyword: most statements are told here
  if (w == Kw::MacroRules && cur.at_punct('!', n + 1) && cur.at_ident(n + 2)) return SyntaxKind::MacroRules;
  if (w == Kw::Default &&
      is_one_of(cur.at(n + 1).kw, {Kw::Fn, Kw::Const, Kw::Async, Kw::Unsafe, Kw::Impl, Kw::Type, Kw::Extern, Kw::Safe}))
    w = cur.at(++n).kw;
  for (;;) {
    Kw next = cur.at(n + 1).kw;
    if (w == Kw::Const) {
      if (is_one_of(next, {Kw::Fn, Kw::Async, Kw::Unsafe, Kw::Extern, Kw::Safe})) {
        w = cur.at(++n).kw;
        continue;
      }
      // A const block, or a const closure.
      if (cur.at_group(Delim::Brace, n + 1) || cur.at_punct('|', n + 1) || next == Kw::Move) return std::nullopt;
      return SyntaxKind::Const;
    }
    if (w == Kw::Async || w == Kw::Safe) {
      if (!is_one_of(next, {Kw::Fn, Kw::Unsafe, Kw::Extern, Kw::Static, Kw::Safe})) return std::nullopt;
      w = cur.at(++n).kw;
      continue;
    }
    if (w == Kw::Unsafe) {
      if (!is_one_of(next, {Kw::Fn, Kw::Extern, Kw::Impl, Kw::Trait, Kw::Auto, Kw::Mod, Kw::Static, Kw::Safe}))
        return std::nullopt;
      w = cur.at(++n).kw;
      continue;
    }
    if (w == Kw::Extern) {
      if (next == Kw::Crate) return SyntaxKind::ExternCrate;
      std::size_t m = n + 1;
      if (cur.at_literal(m)) ++m;
      if (cur.at_group(Delim::Brace, m)) return SyntaxKind::ExternBlock;
      n = m;
      w = cur.at(n).kw;
      if (w != Kw::Fn && w != Kw::Unsafe && w != Kw::Safe) return std::nullopt;
      continue;
    }
    break;
  }
  Kw next = cur.at(n + 1).kw;
  if (w == Kw::Fn) return SyntaxKind::Fn;
  if (w == Kw::Use) return SyntaxKind::Use;
  if (w == Kw::Mod) return SyntaxKind::Module;
  if (w == Kw::Struct) return SyntaxKind::Struct;
  if (w == Kw::Enum) return SyntaxKind::Enum;
  if (w == Kw::Type) return SyntaxKind::TypeAlias;
  if (w == Kw::Trait || (w == Kw::Auto && next == Kw::Trait)) return SyntaxKind::Trait;
  if (w == Kw::Impl) return SyntaxKind::Impl;
  if (w == Kw::Static) {
    if (cur.at_punct('|', n + 1) || next == Kw::Move || next == Kw::Async) return std::nullopt;  // a static closure
    return SyntaxKind::Static;
  }
  if ((w == Kw::Union || w == Kw::Macro) && cur.at_ident(n + 1) && !is_keyword(cur.at(n + 1).kw))
    return w == Kw::Union ? SyntaxKind::Union : SyntaxKind::MacroDef;
  return std::nullopt;
}

bool at_item_start(const Cursor& cur) {
  std::size_t n = skip_outer_attrs(cur, 0);
  if (cur.at(Kw::Pub, n) || at_grouped_item(cur, n)) return true;
  if (at_grouped_visibility(cur, n)) ++n;
  return item_kind_at(cur, n).has_value();
}

Result<NodeId> parse_visibility_or_error(Cursor& cur) {
  Open vis = cur.open(SyntaxKind::Visibility);
  if (at_grouped_visibility(cur)) {
    Cursor inner = cur.enter_group();
    KELVO_TRY(NodeId grouped, parse_visibility_or_error(inner));
    KELVO_CHECK(expect_end(inner));
    cur.dissolve(grouped);
    return cur.complete(vis);
  }
  if (!cur.eat(Kw::Pub)) return cur.complete(vis);
  if (!at_visibility_restriction(cur)) return cur.complete(vis);
  Cursor inner = cur.enter_group();
  if (inner.eat(Kw::In)) {
    KELVO_CHECK(parse_path(inner, PathStyle::Mod));
  } else {
    inner.bump();
  }
  KELVO_CHECK(expect_end(inner));
  return cur.complete(vis);
}

std::optional<NodeId> opt_visibility(Cursor& cur) {
  if (!cur.at(Kw::Pub)) return std::nullopt;
  Cursor::Saved before = cur.save();
  auto vis = parse_visibility_or_error(cur);
  if (!vis) {
    cur.restore(before);
    return std::nullopt;
  }
  return *vis;
}

Result<NodeId> parse_abi(Cursor& cur) {
  Open abi = cur.open(SyntaxKind::Abi);
  KELVO_CHECK(cur.expect(Kw::Extern));
  if (cur.at_literal()) cur.bump();
  return cur.complete(abi);
}

Result<NodeId> parse_param_list(Cursor& cur, bool fn_ptr) {
  Open list = cur.open(SyntaxKind::ParamList);
  if (!cur.at_group(Delim::Paren)) return cur.error(diagnostic<Diag::ExpectedParentheses>());
  KELVO_CHECK(parse_group_list(cur, [&](Cursor& inner) { return parse_param(inner, fn_ptr); }));
  return cur.complete(list);
}

Result<NodeId> parse_signature(Cursor& cur) {
  Open sig = cur.open(SyntaxKind::Signature);
  cur.eat(Kw::Const);
  cur.eat(Kw::Async);
  if (!cur.eat(Kw::Unsafe)) cur.eat(Kw::Safe);
  if (cur.at(Kw::Extern)) KELVO_CHECK(parse_abi(cur));
  KELVO_CHECK(cur.expect(Kw::Fn));
  KELVO_CHECK(parse_name(cur));
  KELVO_CHECK(parse_opt_generics(cur));
  KELVO_CHECK(parse_param_list(cur, false));
  if (cur.at(Op::RArrow)) KELVO_CHECK(parse_ret_type(cur, true));
  KELVO_CHECK(parse_opt_where(cur));
  return cur.complete(sig);
}

Status parse_opt_generics(Cursor& cur) {
  if (!cur.at_punct('<')) return ok_status();
  KELVO_CHECK(parse_generic_params(cur));
  return ok_status();
}

Status parse_opt_where(Cursor& cur) {
  if (!cur.at(Kw::Where)) return ok_status();
  KELVO_CHECK(parse_where_clause(cur));
  return ok_status();
}

Result<NodeId> parse_item_list(Cursor& cur, SyntaxKind kind) {
  Open list = cur.open(kind);
  KELVO_TRY(Cursor inner, cur.expect_group(Delim::Brace));
  KELVO_CHECK(parse_items_until_end(inner));
  return cur.complete(list);
}

Result<NodeId> parse_item(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Open item = cur.open(SyntaxKind::MacroCall);
  KELVO_CHECK(parse_outer_attrs(cur));
  if (at_grouped_item(cur)) {
    // The item stands as it is, between the group's delimiters, after the attributes outside.
    Cursor inner = cur.enter_group();
    KELVO_TRY(NodeId grouped, parse_item(inner));
    KELVO_CHECK(expect_end(inner));
    item.kind = cur.tree().kind(grouped);
    cur.dissolve(grouped);
    return cur.complete(item);
  }
  KELVO_TRY(NodeId vis, parse_visibility_or_error(cur));
  const NodeRecord& v = cur.tree()[vis];
  bool has_vis = v.first_token < v.token_end;
  std::optional<SyntaxKind> kind = item_kind_at(cur, 0);
  if (!kind || *kind == SyntaxKind::MacroRules) {
    if (has_vis && !kind) return cur.error(diagnostic<Diag::ExpectedItemAfterVisibility>());
    if (has_vis) return Error(diagnostic<Diag::MacroRulesVisibility>(), cur.tree().span(vis));
    cur.dissolve(vis);  // these items have no visibility node
    return kind ? parse_macro_rules(cur, item) : parse_macro_item(cur, item);
  }
  switch (*kind) {
    case SyntaxKind::Fn: return parse_fn(cur, item);
    case SyntaxKind::Struct:
    case SyntaxKind::Union: return parse_struct(cur, item);
    case SyntaxKind::Enum: return parse_enum(cur, item);
    case SyntaxKind::Trait: return parse_trait(cur, item);
    case SyntaxKind::Impl: return parse_impl(cur, item);
    case SyntaxKind::TypeAlias: return parse_type_alias(cur, item);
    case SyntaxKind::Const:
    case SyntaxKind::Static: return parse_const_or_static(cur, item);
    case SyntaxKind::Module: return parse_module(cur, item);
    case SyntaxKind::ExternCrate: return parse_extern_crate(cur, item);
    case SyntaxKind::Use: return parse_use(cur, item);
    case SyntaxKind::ExternBlock: return parse_extern_block(cur, item);
    case SyntaxKind::MacroDef: return parse_macro_def(cur, item);
    default: return cur.error(diagnostic<Diag::ExpectedItem>());
  }
}

Status parse_items_until_end(Cursor& cur) {
  KELVO_CHECK(parse_inner_attrs(cur));
  while (!cur.eof()) KELVO_CHECK(parse_item(cur));
  return ok_status();
}

Result<SyntaxTree> parse_file(const TokenStream& ts) {
  ParseState state;
  Cursor cur(ts, state);
  Open file = cur.open(SyntaxKind::SourceFile);
  Status items = parse_items_until_end(cur);
  if (!items) return state.finish<SyntaxTree>(std::move(items).error());
  cur.complete(file);
  return state.finish<SyntaxTree>(std::move(state.tree).finish());
}

namespace {

// A function item with a body, its attributes first; an item a declarative
// macro passed on (`$i:item`) is read inside its invisible group.
Status parse_fn_with_body(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  KELVO_CHECK(parse_outer_attrs(cur));
  if (at_grouped_item(cur)) {
    Cursor inner = cur.enter_group();
    KELVO_CHECK(parse_fn_with_body(inner));
    return expect_end(inner);
  }
  KELVO_CHECK(parse_visibility_or_error(cur));
  cur.eat(Kw::Default);
  KELVO_CHECK(parse_signature(cur));
  if (cur.at_punct(';')) return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  return parse_fn_body(cur);
}

}  // namespace

Result<SyntaxTree> parse_fn_item(const TokenStream& ts) {
  ParseState state;
  Cursor cur(ts, state);
  Open fn = cur.open(SyntaxKind::Fn);
  Status parsed = parse_fn_with_body(cur);
  if (parsed) parsed = expect_end(cur);
  if (!parsed) return state.finish<SyntaxTree>(std::move(parsed).error());
  cur.complete(fn);
  return state.finish<SyntaxTree>(std::move(state.tree).finish());
}

Result<SyntaxTree> read_fn_item_loosely(const TokenStream& ts) {
  ParseState state;
  Cursor cur(ts, state);
  Open fn = cur.open(SyntaxKind::Fn);
  KELVO_CHECK(parse_outer_attrs(cur));
  opt_visibility(cur);
  KELVO_CHECK(parse_signature(cur));
  KELVO_CHECK(parse_inner_attrs(cur));
  // The body is taken as it is: nothing inside the braces is examined.
  auto raw_body = [](Cursor& c) {
    Open body = c.open(SyntaxKind::Block);
    c.bump_tree();
    c.complete_error(body);
  };
  // A body a declarative macro passed on (`$b:block`) is the one brace group inside an invisible group.
  const std::size_t at = cur.pos();
  if (cur.at_group(Delim::None) && ts[at + 1].is_open(Delim::Brace) && ts.tree_end(at + 1) == at + ts[at].partner()) {
    Cursor inner = cur.enter_group();
    raw_body(inner);
  } else if (cur.at_group(Delim::Brace)) {
    raw_body(cur);
  } else {
    return cur.error(diagnostic<Diag::ExpectedCurlyBraces>());
  }
  if (!cur.eof()) return cur.error(diagnostic<Diag::UnexpectedToken>());
  cur.complete(fn);
  return std::move(state.tree).finish();
}

}  // namespace kelvo::syntax
