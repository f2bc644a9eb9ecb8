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
    {"<<=", kAssign}, {">>=", kAssign},  {"...", kRange},   {"..=", kRange},   {"..", kRange},
    {"&&", kAnd},     {"||", kOr},       {"==", kCompare},  {"!=", kCompare},  {"<=", kCompare},
    {">=", kCompare}, {"<<", kShift},    {">>", kShift},    {"+=", kAssign},   {"-=", kAssign},
    {"*=", kAssign},  {"/=", kAssign},   {"%=", kAssign},   {"^=", kAssign},   {"&=", kAssign},
    {"|=", kAssign},  {"=", kAssign},    {"<", kCompare},   {">", kCompare},   {"+", kSum},
    {"-", kSum},      {"*", kProduct},   {"/", kProduct},   {"%", kProduct},   {"^", kBitXor},
    {"&", kBitAnd},   {"|", kBitOr},
}};

// The characters an operator of the table starts with: most punctuation after an operand
// (`,`, `;`, `)`) starts none, and is told so without a pass over the table.
constexpr std::array<bool, 256> kBinOpStart = [] {
  std::array<bool, 256> a{};
  for (const BinOp& op : kBinOps) a[static_cast<unsigned char>(op.text[0])] = true;
  return a;
}();

// The binary operator at the cursor, if any (`as` included, with the cast's strength).
std::optional<BinOp> peek_binop(const Cursor& cur) {
  const Token& t = cur.at();
  if (t.is(Kw::As)) return BinOp{"as", kCast};
  if (!t.is_punct()) return std::nullopt;
  char first = t.text()[0];
  if (!kBinOpStart[static_cast<unsigned char>(first)]) return std::nullopt;
  if (first == '=' && cur.at(Op::FatArrow)) return std::nullopt;  // `=>` ends a match arm's pattern
  for (const BinOp& op : kBinOps)
    if (op.text[0] == first && cur.at_puncts(op.text)) return op;
  return std::nullopt;
}

// The type of a cast. rustc reads `a as u8 < b` as the start of generic
// arguments and refuses it with a hint; we give the same answer.
Result<NodeId> parse_cast_type(Cursor& cur) {
  Cursor::Saved start = cur.save();
  auto ty = parse_type_no_bounds(cur);
  if (ty.ok()) return ty;
  cur.restore(start);
  Cursor probe = cur;
  auto path = parse_path(probe, PathStyle::Mod);
  if (path.ok() && probe.at_punct('<')) {
    // The path's own tokens: printed from the call's input, they would be references.
    const NodeRecord& written = probe.tree()[*path];
    TokenStream path_tokens;
    path_tokens.append_copy(probe.stream(), written.first_token, written.token_end);
    std::string name = render(path_tokens);
    bool shift = probe.at(Op::Shl);
    return probe.error("`" + std::string(shift ? "<<" : "<") + "` is interpreted as a start of generic arguments for `" +
                       name + "`, not a " + (shift ? "shift" : "comparison"));
  }
  return ty;
}

Result<NodeId> parse_binary(Cursor& cur, Restrictions r, int min_prec);
Result<NodeId> parse_prefix(Cursor& cur, Restrictions r);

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
// A loop: the chain's operands nest as deep as the chain is long.
std::optional<NodeId> chain_let(const SyntaxTree& t, NodeId e) {
  std::vector<NodeId> todo{e};
  while (!todo.empty()) {
    NodeId n = todo.back();
    todo.pop_back();
    if (t.kind(n) == SyntaxKind::LetExpr) return n;
    if (t.kind(n) != SyntaxKind::BinExpr) continue;
    if (lazy_bool_op(t, n).empty()) continue;
    std::vector<NodeId> operands = t.children(n);
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) todo.push_back(*it);
  }
  return std::nullopt;
}

// The end of a range, when there is one: `a..`, `..b`, `a..=b`. As in rustc,
// a block-like end still ends a statement: `x..{ 1 } - 1` is refused there.
Status parse_range_end(Cursor& cur, Restrictions r, bool inclusive) {
  if (can_begin_expr(cur, r)) {
    Restrictions rhs = r;
    rhs.allow_let = false;
    KELVO_CHECK(parse_binary(cur, rhs, kRange + 1));
  } else if (inclusive) {
    return cur.error("inclusive range with no end");
  }
  return ok_status();
}

// At `..` or `..=` (the obsolete `...` is refused as rustc does), in `range`.
Result<NodeId> parse_range_op(Cursor& cur, Restrictions r, Open range) {
  if (cur.at(Op::DotDotDot)) return cur.error("unexpected token: `...`");
  bool inclusive = cur.eat(Op::DotDotEq);
  if (!inclusive) cur.bump(Op::DotDot);
  KELVO_CHECK(parse_range_end(cur, r, inclusive));
  return cur.complete(range);
}

// The right operand of a binary operator of strength `prec`. Assignment groups to
// the right, so `a = b = c` nests one level per operator: that recursion is guarded.
Result<NodeId> parse_right_operand(Cursor& cur, Restrictions r, Prec prec) {
  if (prec != kAssign) return parse_binary(cur, r, prec + 1);
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  return parse_binary(cur, r, kAssign);
}

// Operators of strength `min_prec` and stronger after the operand `lhs`.
Result<NodeId> parse_binary_rest(Cursor& cur, Restrictions r, int min_prec, NodeId lhs) {
  ChainHeight chain;
  Restrictions rhs = r;
  rhs.stmt = false;
  const SyntaxTree& t = cur.tree();
  while (true) {
    if (r.stmt && is_block_like(t, lhs)) return lhs;
    std::optional<BinOp> op = peek_binop(cur);
    if (!op || op->prec < min_prec) return lhs;
    if (!chain.link(t, lhs)) return DepthGuard::too_deep(cur);
    // A `let` stands only in `&&` and `||` chains (`if let A = b = c` is refused, as rustc does).
    if (r.allow_let && op->prec != kAnd && op->prec != kOr)
      if (auto let = chain_let(t, lhs)) return Error("expected expression, found `let` statement", t.span(*let));
    if (op->prec == kCast) {
      Open cast = cur.open_before(lhs, SyntaxKind::CastExpr);
      cur.bump();
      KELVO_TRY(NodeId ty, parse_cast_type(cur));
      if (!chain.operand(t, ty)) return DepthGuard::too_deep(cur);
      lhs = cur.complete(cast);
      if (const char* what = postfix_after_cast(cur))
        return Error(std::string("cast cannot be followed by ") + what, t.span(lhs));
      continue;
    }
    if (op->prec == kRange) return parse_range_op(cur, r, cur.open_before(lhs, SyntaxKind::RangeExpr));
    if (cur.at(Op::LArrow)) return cur.error("unexpected token: `<-`");
    SpanId op_span = cur.span();
    Open bin = cur.open_before(lhs, SyntaxKind::BinExpr);
    cur.bump_puncts(op->text);
    Restrictions operand = rhs;
    operand.allow_let = r.allow_let && (op->prec == kAnd || op->prec == kOr);
    KELVO_TRY(NodeId right, parse_right_operand(cur, operand, op->prec));
    if (!chain.operand(t, right)) return DepthGuard::too_deep(cur);
    lhs = cur.complete(bin);
    if (op->prec == kOr && r.allow_let && chain_let(t, lhs))
      return Error("`||` operators are not supported in let chain conditions", op_span);
    if (op->prec == kCompare) {
      std::optional<BinOp> after = peek_binop(cur);
      if (after && after->prec == kCompare) return cur.error("comparison operators cannot be chained");
    }
  }
}

Result<NodeId> parse_binary(Cursor& cur, Restrictions r, int min_prec) {
  if (cur.at_punct('.') && cur.at(Op::DotDot)) {
    DepthGuard guard(cur);  // `.. .. ..` nests without passing through parse_prefix
    if (!guard.ok()) return DepthGuard::too_deep(cur);
    return parse_range_op(cur, r, cur.open(SyntaxKind::RangeExpr));
  }
  KELVO_TRY(NodeId lhs, parse_prefix(cur, r));
  return parse_binary_rest(cur, r, min_prec, lhs);
}

// `&`, `&mut`, `&raw const`, `&raw mut` and their operand.
Result<NodeId> parse_ref(Cursor& cur, Restrictions r) {
  Open e = cur.open(SyntaxKind::RefExpr);
  cur.bump();
  if (cur.at(Kw::Raw) && (cur.at(Kw::Const, 1) || cur.at(Kw::Mut, 1))) {
    cur.bump();
    cur.bump();
  } else {
    cur.eat(Kw::Mut);
  }
  KELVO_CHECK(parse_prefix(cur, r));
  return cur.complete(e);
}

// `let P = e` in a condition; the scrutinee binds tighter than `&&` and `||`.
Result<NodeId> parse_let(Cursor& cur) {
  Open e = cur.open(SyntaxKind::LetExpr);
  cur.bump();
  KELVO_CHECK(parse_pattern(cur));
  KELVO_CHECK(cur.expect_punct('='));
  KELVO_CHECK(parse_binary(cur, Restrictions{.no_struct = true}, kCompare));
  return cur.complete(e);
}

// The operand of parse_prefix after its outer attributes.
Result<NodeId> parse_prefix_operand(Cursor& cur, Restrictions r) {
  // As in rustc, a block-like operand at a statement's start takes no call or index: `-{ 1 }[0]` is refused.
  Restrictions operand = r;
  operand.allow_let = false;
  const Token& next = cur.at();  // one look, then plain tests of it
  if (next.is_punct('-') || next.is_punct('!') || next.is_punct('*')) {
    Open pre = cur.open(SyntaxKind::PrefixExpr);
    cur.bump();
    KELVO_CHECK(parse_prefix(cur, operand));
    return cur.complete(pre);
  }
  if (next.is_punct('&')) return parse_ref(cur, operand);
  if (next.is_punct('.') && cur.at(Op::DotDot))
    return parse_range_op(cur, operand, cur.open(SyntaxKind::RangeExpr));  // `&..`, `-..a`
  if (next.is(Kw::Let)) {
    if (!r.allow_let) return cur.error("expected expression, found `let` statement");
    return parse_let(cur);
  }
  KELVO_TRY(NodeId atom, parse_atom(cur, r));
  return parse_postfix(cur, r, atom);
}

// One operand with its outer attributes, prefix operators and postfix operators.
Result<NodeId> parse_prefix(Cursor& cur, Restrictions r) {
  DepthGuard guard(cur);
  if (!guard.ok()) return DepthGuard::too_deep(cur);
  TreeBuilder::Marker start = cur.mark();
  std::size_t attrs = 0;
  if (cur.at_punct('#')) {
    KELVO_TRY(attrs, parse_outer_attrs(cur));
  }
  KELVO_TRY(NodeId e, parse_prefix_operand(cur, r));
  return attrs ? take_attrs(cur, start, e) : e;
}

}  // namespace

Result<NodeId> parse_expr_with(Cursor& cur, Restrictions r) { return parse_binary(cur, r, kAssign); }

std::string_view lazy_bool_op(const SyntaxTree& t, NodeId bin) {
  // The operator is the tokens between the last two children, the operands (attributes come
  // first): read in place, as no string, since every condition's chain asks.
  std::uint32_t op_begin = 0, op_end = 0, seen = 0;
  t.each_child_backward(bin, [&](NodeId ch) {
    if (seen == 0) op_end = t[ch].first_token;
    if (seen == 1) op_begin = t[ch].token_end;
    ++seen;
  });
  if (seen < 2 || op_end - op_begin != 2) return {};
  const Token& first = t.stream()[op_begin];
  const Token& second = t.stream()[op_begin + 1];
  if (first.is_punct('&') && second.is_punct('&')) return "&&";
  if (first.is_punct('|') && second.is_punct('|')) return "||";
  return {};
}

NodeId take_attrs(Cursor& cur, TreeBuilder::Marker attrs, NodeId e) {
  Open n = cur.reopen(e);
  n.marker = attrs;
  return cur.complete(n);
}

Result<NodeId> continue_expr(Cursor& cur, Restrictions r, NodeId lhs) {
  KELVO_TRY(NodeId e, parse_postfix(cur, r, lhs));
  return parse_binary_rest(cur, r, kAssign, e);
}

bool ChainHeight::link(const SyntaxTree& t, NodeId lhs) {
  height_ = (height_ == 0 ? t[lhs].height : height_) + 1;
  return height_ <= kMax;
}

bool ChainHeight::operand(const SyntaxTree& t, NodeId operand) {
  height_ = std::max<std::size_t>(height_, t[operand].height + 1);
  return height_ <= kMax;
}

}  // namespace expr

Result<NodeId> parse_expr(Cursor& cur, ExprContext ctx) {
  return expr::parse_expr_with(cur, expr::Restrictions{.no_struct = ctx == ExprContext::NoStruct});
}

}  // namespace kelvo::syntax
