// Expressions: the entry points and the operators (binary, assignment, range,
// cast, prefix), by precedence climbing.
#include <algorithm>
#include <array>
#include <string>

#include "platform/lex/render.hpp"
#include "platform/syntax/parse_expr_internal.hpp"

namespace kelvo::syntax {
namespace expr {
namespace {

// Binding strength, weakest first.
enum Prec : int {
  kAssign = 1,  // = += -= ... (right to left)
  kRange,       // .. ..= (no chaining)
  kOr,          // ||
  kAnd,         // &&
  kCompare,     // == != < > <= >= (no chaining)
  kBitOr,       // |
  kBitXor,      // ^
  kBitAnd,      // &
  kShift,       // << >>
  kSum,         // + -
  kProduct,     // * / %
  kCast,        // as
};

struct BinOp {
  std::string_view text;
  Prec prec;
};

// Longest spellings first, so that `<<=` is not read as `<<` or `<`.
constexpr std::array<BinOp, 32> kBinOps = {{
    {spelling(Op::ShlEq), kAssign},   {spelling(Op::ShrEq), kAssign},     {spelling(Op::DotDotDot), kRange},
    {spelling(Op::DotDotEq), kRange}, {spelling(Op::DotDot), kRange},     {spelling(Op::AndAnd), kAnd},
    {spelling(Op::OrOr), kOr},        {spelling(Op::EqEq), kCompare},     {spelling(Op::Ne), kCompare},
    {spelling(Op::Le), kCompare},     {spelling(Op::Ge), kCompare},       {spelling(Op::Shl), kShift},
    {spelling(Op::Shr), kShift},      {spelling(Op::PlusEq), kAssign},    {spelling(Op::MinusEq), kAssign},
    {spelling(Op::StarEq), kAssign},  {spelling(Op::SlashEq), kAssign},   {spelling(Op::PercentEq), kAssign},
    {spelling(Op::CaretEq), kAssign}, {spelling(Op::AndEq), kAssign},     {spelling(Op::OrEq), kAssign},
    {"=", kAssign},  {"<", kCompare}, {">", kCompare},  {"+", kSum},     {"-", kSum},     {"*", kProduct},
    {"/", kProduct}, {"%", kProduct}, {"^", kBitXor},   {"&", kBitAnd},  {"|", kBitOr},
}};

// The binary operator at the cursor, if any (`as` included, with the cast's strength).
std::optional<BinOp> peek_binop(const Cursor& cur) {
  if (cur.at(Kw::As)) return BinOp{"as", kCast};
  const Token& t = cur.at();
  if (!t.is_punct() || cur.at(Op::FatArrow)) return std::nullopt;  // `=>` ends a match arm's pattern
  for (const BinOp& op : kBinOps)
    if (op.text[0] == t.text[0] && cur.at_puncts(op.text)) return op;
  return std::nullopt;
}

// The type of a cast. rustc reads `a as u8 < b` as the start of generic
// arguments and refuses it with a hint; we give the same answer.
Result<Node> parse_cast_type(Cursor& cur) {
  Cursor start = cur;
  auto ty = parse_type_no_bounds(cur);
  if (ty.ok()) return ty;
  Cursor probe = start;
  auto path = parse_path(probe, PathStyle::Mod);
  if (path.ok() && probe.at_punct('<')) {
    std::string name = render(path->tokens());
    bool shift = probe.at(Op::Shl);
    return probe.error("`" + std::string(shift ? "<<" : "<") + "` is interpreted as a start of generic arguments for `" +
                       name + "`, not a " + (shift ? "shift" : "comparison"));
  }
  return ty;
}

Result<Node> parse_binary(Cursor& cur, Restrictions r, int min_prec);
Result<Node> parse_prefix(Cursor& cur, Restrictions r);

// A postfix operator right after a cast, which rustc refuses (`a as u8.f()`): what it is, or null.
const char* postfix_after_cast(const Cursor& cur) {
  if (cur.at_punct('?')) return "`?`";
  if (cur.at_group(Delim::Bracket)) return "indexing";
  if (!cur.at_punct('.') || cur.at(Op::DotDot)) return nullptr;
  if (cur.at(Kw::Await, 1)) return "`.await`";
  bool call = cur.at_ident(1) && (cur.at_group(Delim::Paren, 2) || cur.at_punct(':', 2));
  return call ? "a method call" : "a field access";
}

// The `let` of a condition's chain: `e` itself, or one in an operand of `&&` or `||`.
const Node* chain_let(const Node& e) {
  if (e.kind == SyntaxKind::LetExpr) return &e;
  if (e.kind != SyntaxKind::BinExpr) return nullptr;
  std::string op = bin_op(e);
  if (op != "&&" && op != "||") return nullptr;
  for (const Element& c : e.children)
    if (c.is_node())
      if (const Node* let = chain_let(c.node())) return let;
  return nullptr;
}

// The end of a range, when there is one: `a..`, `..b`, `a..=b`. As in rustc,
// a block-like end still ends a statement: `x..{ 1 } - 1` is refused there.
Status parse_range_end(Cursor& cur, Restrictions r, Node& range, bool inclusive) {
  if (can_begin_expr(cur, r)) {
    Restrictions rhs = r;
    rhs.allow_let = false;
    KELVO_TRY(Node end, parse_binary(cur, rhs, kRange + 1));
    range.add(std::move(end));
  } else if (inclusive) {
    return cur.error("inclusive range with no end");
  }
  return ok_status();
}

// At `..` or `..=` (the obsolete `...` is refused as rustc does).
Result<Node> parse_range_op(Cursor& cur, Restrictions r, Node range) {
  if (cur.at(Op::DotDotDot)) return cur.error("unexpected token: `...`");
  bool inclusive = cur.eat(Op::DotDotEq, range);
  if (!inclusive) cur.bump(Op::DotDot, range);
  KELVO_CHECK(parse_range_end(cur, r, range, inclusive));
  return range;
}

// The right operand of a binary operator of strength `prec`. Assignment groups to
// the right, so `a = b = c` nests one level per operator: that recursion is guarded.
Result<Node> parse_right_operand(Cursor& cur, Restrictions r, Prec prec) {
  if (prec != kAssign) return parse_binary(cur, r, prec + 1);
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  return parse_binary(cur, r, kAssign);
}

// Operators of strength `min_prec` and stronger after the operand `lhs`.
Result<Node> parse_binary_rest(Cursor& cur, Restrictions r, int min_prec, Node lhs) {
  ChainHeight chain;
  Restrictions rhs = r;
  rhs.stmt = false;
  while (true) {
    if (r.stmt && is_block_like(lhs)) return lhs;
    std::optional<BinOp> op = peek_binop(cur);
    if (!op || op->prec < min_prec) return lhs;
    if (!chain.link(lhs)) return DepthGuard::too_deep(cur);
    // A `let` stands only in `&&` and `||` chains (`if let A = b = c` is refused, as rustc does).
    if (r.allow_let && op->prec != kAnd && op->prec != kOr)
      if (const Node* let = chain_let(lhs)) return Error("expected expression, found `let` statement", let->span());
    if (op->prec == kCast) {
      Node cast = wrap(SyntaxKind::CastExpr, std::move(lhs));
      cast.add(cur.bump());
      KELVO_TRY(Node ty, parse_cast_type(cur));
      if (!chain.operand(ty)) return DepthGuard::too_deep(cur);
      cast.add(std::move(ty));
      if (const char* what = postfix_after_cast(cur))
        return Error(std::string("cast cannot be followed by ") + what, cast.span());
      lhs = std::move(cast);
      continue;
    }
    if (op->prec == kRange) return parse_range_op(cur, r, wrap(SyntaxKind::RangeExpr, std::move(lhs)));
    if (cur.at(Op::LArrow)) return cur.error("unexpected token: `<-`");
    SpanId op_span = cur.span();
    Node bin = wrap(SyntaxKind::BinExpr, std::move(lhs));
    cur.bump_puncts(op->text, bin);
    Restrictions operand = rhs;
    operand.allow_let = r.allow_let && (op->prec == kAnd || op->prec == kOr);
    KELVO_TRY(Node right, parse_right_operand(cur, operand, op->prec));
    if (!chain.operand(right)) return DepthGuard::too_deep(cur);
    bin.add(std::move(right));
    if (op->prec == kOr && r.allow_let && chain_let(bin))
      return Error("`||` operators are not supported in let chain conditions", op_span);
    if (op->prec == kCompare) {
      std::optional<BinOp> after = peek_binop(cur);
      if (after && after->prec == kCompare) return cur.error("comparison operators cannot be chained");
    }
    lhs = std::move(bin);
  }
}

Result<Node> parse_binary(Cursor& cur, Restrictions r, int min_prec) {
  if (cur.at(Op::DotDot)) {
    DepthGuard guard(cur);  // `.. .. ..` nests without passing through parse_prefix
    if (!guard.ok()) return DepthGuard::too_deep(cur);
    return parse_range_op(cur, r, Node(SyntaxKind::RangeExpr));
  }
  KELVO_TRY(Node lhs, parse_prefix(cur, r));
  return parse_binary_rest(cur, r, min_prec, std::move(lhs));
}

// `&`, `&mut`, `&raw const`, `&raw mut` and their operand.
Result<Node> parse_ref(Cursor& cur, Restrictions r) {
  Node e(SyntaxKind::RefExpr);
  e.add(cur.bump());
  if (cur.at(Kw::Raw) && (cur.at(Kw::Const, 1) || cur.at(Kw::Mut, 1))) {
    e.add(cur.bump());
    e.add(cur.bump());
  } else {
    cur.eat(Kw::Mut, e);
  }
  KELVO_TRY(Node operand, parse_prefix(cur, r));
  e.add(std::move(operand));
  return e;
}

// `let P = e` in a condition; the scrutinee binds tighter than `&&` and `||`.
Result<Node> parse_let(Cursor& cur) {
  Node e(SyntaxKind::LetExpr);
  e.add(cur.bump());
  KELVO_TRY(Node pat, parse_pattern(cur));
  e.add(std::move(pat));
  KELVO_CHECK(cur.expect_punct('=', e));
  KELVO_TRY(Node value, parse_binary(cur, Restrictions{.no_struct = true}, kCompare));
  e.add(std::move(value));
  return e;
}

// The operand of parse_prefix after its outer attributes.
Result<Node> parse_prefix_operand(Cursor& cur, Restrictions r) {
  // As in rustc, a block-like operand at a statement's start takes no call or index: `-{ 1 }[0]` is refused.
  Restrictions operand = r;
  operand.allow_let = false;
  if (cur.at_punct('-') || cur.at_punct('!') || cur.at_punct('*')) {
    Node pre(SyntaxKind::PrefixExpr);
    pre.add(cur.bump());
    KELVO_TRY(Node inner, parse_prefix(cur, operand));
    pre.add(std::move(inner));
    return pre;
  }
  if (cur.at_punct('&')) return parse_ref(cur, operand);
  if (cur.at(Op::DotDot)) return parse_range_op(cur, operand, Node(SyntaxKind::RangeExpr));  // `&..`, `-..a`
  if (cur.at(Kw::Let)) {
    if (!r.allow_let) return cur.error("expected expression, found `let` statement");
    return parse_let(cur);
  }
  KELVO_TRY(Node atom, parse_atom(cur, r));
  return parse_postfix(cur, r, std::move(atom));
}

// One operand with its outer attributes, prefix operators and postfix operators.
Result<Node> parse_prefix(Cursor& cur, Restrictions r) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  std::vector<Node> attrs;
  if (cur.at_punct('#')) {
    KELVO_TRY(attrs, parse_outer_attrs(cur));
  }
  KELVO_TRY(Node e, parse_prefix_operand(cur, r));
  prepend_attrs(e, std::move(attrs));
  return e;
}

}  // namespace

Result<Node> parse_expr_with(Cursor& cur, Restrictions r) { return parse_binary(cur, r, kAssign); }

std::string bin_op(const Node& bin) {
  std::string op;
  for (const Element& c : bin.children)
    if (c.is_token()) op += c.token().text;
  return op;
}

Status add_expr(Cursor& cur, Node& n, Restrictions r) {
  KELVO_TRY(Node e, parse_expr_with(cur, r));
  n.add(std::move(e));
  return ok_status();
}

Result<Node> continue_expr(Cursor& cur, Restrictions r, Node lhs) {
  KELVO_TRY(Node e, parse_postfix(cur, r, std::move(lhs)));
  return parse_binary_rest(cur, r, kAssign, std::move(e));
}

Node wrap(SyntaxKind k, Node inner) {
  Node n(k);
  n.add(std::move(inner));
  return n;
}

bool ChainHeight::link(const Node& lhs) {
  height_ = (height_ == 0 ? tree_height(lhs) : height_) + 1;
  return height_ <= kMax;
}

bool ChainHeight::operand(const Node& operand) {
  height_ = std::max(height_, tree_height(operand) + 1);
  return height_ <= kMax;
}

void prepend_attrs(Node& n, std::vector<Node> attrs) {
  if (attrs.empty()) return;
  std::vector<Element> children;
  children.reserve(attrs.size() + n.children.size());
  for (Node& a : attrs) children.emplace_back(std::move(a));
  for (Element& c : n.children) children.push_back(std::move(c));
  n.children = std::move(children);
}

}  // namespace expr

Result<Node> parse_expr(Cursor& cur, ExprContext ctx) {
  return expr::parse_expr_with(cur, expr::Restrictions{.no_struct = ctx == ExprContext::NoStruct});
}

}  // namespace kelvo::syntax
