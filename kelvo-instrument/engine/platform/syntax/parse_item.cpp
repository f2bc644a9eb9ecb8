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
  if (ts[open].partner < 2) return false;
  const Token& first = ts[open + 1];
  if (!first.is_ident() || first.raw) return false;
  if (first.is(Kw::In)) return true;
  return ts[open].partner == 2 && (first.is(Kw::Crate) || first.is(Kw::SelfValue) || first.is(Kw::Super));
}

// An invisible group that a declarative macro made of a visibility (`$v:vis`): empty, or `pub ...`.
bool at_grouped_visibility(const Cursor& cur, std::size_t n = 0) {
  const Token* open = cur.peek(n);
  if (!open || !open->is_open(Delim::None)) return false;
  const TokenStream& ts = cur.stream();
  std::size_t o = static_cast<std::size_t>(open - ts.tokens().data());
  std::size_t close = o + open->partner;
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
  Node scratch;
  ParseState& state = cur.state();
  for (int level = state.depth; level <= ParseState::kMaxDepth && state.steps <= state.max_steps; ++level) {
    ++state.steps;
    if (!c.at_group(Delim::None) || at_grouped_visibility(c)) return false;
    c = c.enter_group(scratch);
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

Result<Node> parse_self_param(Cursor& cur, Node param) {
  param.kind = SyntaxKind::SelfParam;
  if (cur.eat_punct('&', param)) {
    if (at_lifetime(cur)) {
      KELVO_TRY(Node lt, parse_lifetime(cur));
      param.add(std::move(lt));
    }
    cur.eat(Kw::Mut, param);
    cur.bump_into(param);  // `self`
    return param;
  }
  cur.eat(Kw::Mut, param);
  cur.bump_into(param);  // `self`
  if (cur.eat_punct(':', param)) {
    KELVO_TRY(Node ty, parse_type(cur));
    param.add(std::move(ty));
  }
  return param;
}

// `...` of a C-variadic function, after an optional `pattern :`.
Result<Node> finish_variadic(Cursor& cur, Node param) {
  param.kind = SyntaxKind::VariadicParam;
  cur.bump(Op::DotDotDot, param);
  return param;
}

// A function-pointer parameter has a name only when `name :` (or `_ :`) leads it.
bool at_named_fn_ptr_param(const Cursor& cur) {
  return (cur.at_ident() || at_underscore(cur)) && cur.at_punct(':', 1) && !at_path_sep(cur, 1);
}

Result<Node> parse_param(Cursor& cur, bool fn_ptr) {
  Node param(SyntaxKind::Param);
  KELVO_TRY(auto attrs, parse_outer_attrs(cur));
  for (auto& a : attrs) param.add(std::move(a));
  if (cur.at(Op::DotDotDot)) return finish_variadic(cur, std::move(param));
  if (!fn_ptr && at_self_param(cur)) return parse_self_param(cur, std::move(param));
  if (!fn_ptr || at_named_fn_ptr_param(cur)) {
    KELVO_TRY(Node pat, parse_pattern_no_top_alt(cur));
    param.add(std::move(pat));
    KELVO_CHECK(cur.expect_punct(':', param));
    if (cur.at(Op::DotDotDot)) return finish_variadic(cur, std::move(param));
  }
  KELVO_TRY(Node ty, parse_type(cur));
  param.add(std::move(ty));
  return param;
}

// `{` block `}` or `;` after a signature. A body that a declarative macro passed on
// (`$b:block`) is an invisible group around the block: its delimiters stand around the Block.
Status parse_fn_body(Cursor& cur, Node& fn) {
  if (cur.eat_punct(';', fn)) return ok_status();
  if (cur.at_group(Delim::None) && cur.stream()[cur.pos() + 1].is_open(Delim::Brace)) {
    Cursor inner = cur.enter_group(fn);
    KELVO_CHECK(parse_fn_body(inner, fn));
    KELVO_CHECK(expect_end(inner));
    cur.close_group(inner, fn);
    return ok_status();
  }
  if (!cur.at_group(Delim::Brace)) return cur.error("expected curly braces");
  KELVO_TRY(Node body, parse_block(cur));
  fn.add(std::move(body));
  return ok_status();
}

Result<Node> parse_fn(Cursor& cur, Node item) {
  item.kind = SyntaxKind::Fn;
  cur.eat(Kw::Default, item);
  KELVO_TRY(Node sig, parse_signature(cur));
  item.add(std::move(sig));
  KELVO_CHECK(parse_fn_body(cur, item));
  return item;
}

}  // namespace

std::optional<SyntaxKind> item_kind_at(const Cursor& cur, std::size_t n) {
  Kw w = cur.at(n).kw;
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

Result<Node> parse_visibility_or_error(Cursor& cur) {
  Node vis(SyntaxKind::Visibility);
  if (at_grouped_visibility(cur)) {
    Cursor inner = cur.enter_group(vis);
    KELVO_TRY(Node grouped, parse_visibility_or_error(inner));
    KELVO_CHECK(expect_end(inner));
    for (auto& c : grouped.children) vis.children.push_back(std::move(c));
    cur.close_group(inner, vis);
    return vis;
  }
  if (!cur.eat(Kw::Pub, vis)) return vis;
  if (!at_visibility_restriction(cur)) return vis;
  Cursor inner = cur.enter_group(vis);
  if (inner.eat(Kw::In, vis)) {
    KELVO_TRY(Node path, parse_path(inner, PathStyle::Mod));
    vis.add(std::move(path));
  } else {
    inner.bump_into(vis);
  }
  KELVO_CHECK(expect_end(inner));
  cur.close_group(inner, vis);
  return vis;
}

std::optional<Node> opt_visibility(Cursor& cur) {
  if (!cur.at(Kw::Pub)) return std::nullopt;
  Cursor c = cur;
  auto vis = parse_visibility_or_error(c);
  if (!vis) return std::nullopt;
  cur = c;
  return std::move(vis).value();
}

Result<Node> parse_abi(Cursor& cur) {
  Node abi(SyntaxKind::Abi);
  KELVO_CHECK(cur.expect(Kw::Extern, abi));
  if (cur.at_literal()) cur.bump_into(abi);
  return abi;
}

Result<Node> parse_param_list(Cursor& cur, bool fn_ptr) {
  Node list(SyntaxKind::ParamList);
  if (!cur.at_group(Delim::Paren)) return cur.error("expected parentheses");
  KELVO_CHECK(parse_group_list(cur, list, [&](Cursor& inner) { return parse_param(inner, fn_ptr); }));
  return list;
}

Result<Node> parse_signature(Cursor& cur) {
  Node sig(SyntaxKind::Signature);
  cur.eat(Kw::Const, sig);
  cur.eat(Kw::Async, sig);
  if (!cur.eat(Kw::Unsafe, sig)) cur.eat(Kw::Safe, sig);
  if (cur.at(Kw::Extern)) {
    KELVO_TRY(Node abi, parse_abi(cur));
    sig.add(std::move(abi));
  }
  KELVO_CHECK(cur.expect(Kw::Fn, sig));
  KELVO_TRY(Node name, parse_name(cur));
  sig.add(std::move(name));
  KELVO_CHECK(parse_opt_generics(cur, sig));
  KELVO_TRY(Node params, parse_param_list(cur, false));
  sig.add(std::move(params));
  if (cur.at(Op::RArrow)) {
    KELVO_TRY(Node ret, parse_ret_type(cur, true));
    sig.add(std::move(ret));
  }
  KELVO_CHECK(parse_opt_where(cur, sig));
  return sig;
}

Status parse_opt_generics(Cursor& cur, Node& node) {
  if (!cur.at_punct('<')) return ok_status();
  KELVO_TRY(Node generics, parse_generic_params(cur));
  node.add(std::move(generics));
  return ok_status();
}

Status parse_opt_where(Cursor& cur, Node& node) {
  if (!cur.at(Kw::Where)) return ok_status();
  KELVO_TRY(Node where, parse_where_clause(cur));
  node.add(std::move(where));
  return ok_status();
}

Result<Node> parse_item_list(Cursor& cur, SyntaxKind kind) {
  Node list(kind);
  KELVO_TRY(Cursor inner, cur.expect_group(Delim::Brace, list));
  KELVO_CHECK(parse_items_until_end(inner, list));
  cur.close_group(inner, list);
  return list;
}

Result<Node> parse_item(Cursor& cur) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  Node item(SyntaxKind::MacroCall);
  KELVO_TRY(auto attrs, parse_outer_attrs(cur));
  for (auto& a : attrs) item.add(std::move(a));
  if (at_grouped_item(cur)) {
    // The item stands as it is, between the group's delimiters, after the attributes outside.
    Cursor inner = cur.enter_group(item);
    KELVO_TRY(Node grouped, parse_item(inner));
    KELVO_CHECK(expect_end(inner));
    item.kind = grouped.kind;
    for (auto& c : grouped.children) item.children.push_back(std::move(c));
    cur.close_group(inner, item);
    return item;
  }
  KELVO_TRY(Node vis, parse_visibility_or_error(cur));
  bool has_vis = !vis.children.empty();
  std::optional<SyntaxKind> kind = item_kind_at(cur, 0);
  if (!kind) {
    if (has_vis) return cur.error("expected item after visibility");
    return parse_macro_item(cur, std::move(item));
  }
  if (*kind == SyntaxKind::MacroRules) {
    if (has_vis) return Error("macro_rules! cannot have a visibility", vis.span());
    return parse_macro_rules(cur, std::move(item));
  }
  item.add(std::move(vis));
  switch (*kind) {
    case SyntaxKind::Fn: return parse_fn(cur, std::move(item));
    case SyntaxKind::Struct:
    case SyntaxKind::Union: return parse_struct(cur, std::move(item));
    case SyntaxKind::Enum: return parse_enum(cur, std::move(item));
    case SyntaxKind::Trait: return parse_trait(cur, std::move(item));
    case SyntaxKind::Impl: return parse_impl(cur, std::move(item));
    case SyntaxKind::TypeAlias: return parse_type_alias(cur, std::move(item));
    case SyntaxKind::Const:
    case SyntaxKind::Static: return parse_const_or_static(cur, std::move(item));
    case SyntaxKind::Module: return parse_module(cur, std::move(item));
    case SyntaxKind::ExternCrate: return parse_extern_crate(cur, std::move(item));
    case SyntaxKind::Use: return parse_use(cur, std::move(item));
    case SyntaxKind::ExternBlock: return parse_extern_block(cur, std::move(item));
    case SyntaxKind::MacroDef: return parse_macro_def(cur, std::move(item));
    default: return cur.error("expected item");
  }
}

Status parse_items_until_end(Cursor& cur, Node& node) {
  KELVO_TRY(auto inner_attrs, parse_inner_attrs(cur));
  for (auto& a : inner_attrs) node.add(std::move(a));
  while (!cur.eof()) {
    KELVO_TRY(Node item, parse_item(cur));
    node.add(std::move(item));
  }
  return ok_status();
}

Result<Node> parse_file(const TokenStream& ts) {
  ParseState state;
  Cursor cur(ts, state);
  Node file(SyntaxKind::SourceFile);
  KELVO_CHECK(parse_items_until_end(cur, file));
  return file;
}

namespace {

// A function item with a body into `fn`, its attributes first; an item a declarative
// macro passed on (`$i:item`) is read inside its invisible group.
Status parse_fn_with_body(Cursor& cur, Node& fn) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  KELVO_TRY(auto attrs, parse_outer_attrs(cur));
  for (auto& a : attrs) fn.add(std::move(a));
  if (at_grouped_item(cur)) {
    Cursor inner = cur.enter_group(fn);
    KELVO_CHECK(parse_fn_with_body(inner, fn));
    KELVO_CHECK(expect_end(inner));
    cur.close_group(inner, fn);
    return ok_status();
  }
  KELVO_TRY(Node vis, parse_visibility_or_error(cur));
  fn.add(std::move(vis));
  cur.eat(Kw::Default, fn);
  KELVO_TRY(Node sig, parse_signature(cur));
  fn.add(std::move(sig));
  if (cur.at_punct(';')) return cur.error("expected curly braces");
  return parse_fn_body(cur, fn);
}

}  // namespace

Result<Node> parse_fn_item(const TokenStream& ts) {
  ParseState state;
  Cursor cur(ts, state);
  Node fn(SyntaxKind::Fn);
  KELVO_CHECK(parse_fn_with_body(cur, fn));
  KELVO_CHECK(expect_end(cur));
  return fn;
}

}  // namespace kelvo::syntax
