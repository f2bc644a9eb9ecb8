// Private to the expression and statement parsers: the pieces the expression
// families (operators, postfix, atoms, control flow) and the statement parser
// share. Not for use outside platform/syntax.
#pragma once

#include <string>
#include <vector>

#include "platform/syntax/parse_internal.hpp"
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax::expr {

// How an expression is parsed at a position.
struct Restrictions {
  bool no_struct = false;  // `S { .. }` is not a struct literal here (conditions, scrutinees)
  bool allow_let = false;  // `let P = e` may stand as an operand (of `&&`/`||` chains in conditions)
  bool stmt = false;       // statement start: a block-like expression ends the expression
};

// A full expression (assignment level).
Result<Node> parse_expr_with(Cursor& cur, Restrictions r);
// A full expression, added to `n`.
Status add_expr(Cursor& cur, Node& n, Restrictions r = {});
// Continues an already parsed operand `lhs` with postfix and binary operators,
// as in a statement that starts with a macro call.
Result<Node> continue_expr(Cursor& cur, Restrictions r, Node lhs);
// The postfix operators (`?`, `.x`, calls, indexing) after `e`.
Result<Node> parse_postfix(Cursor& cur, Restrictions r, Node e);
// An expression without operators: literal, path, group, block, control flow, closure, ...
Result<Node> parse_atom(Cursor& cur, Restrictions r);

// Control flow (parse_expr_control.cpp); the cursor stands on the keyword or the label.
Result<Node> parse_if(Cursor& cur);
Result<Node> parse_match(Cursor& cur);
Result<Node> parse_labeled(Cursor& cur);  // `'a: loop`, `'a: while`, `'a: for`, `'a: { }`
Result<Node> parse_loop_like(Cursor& cur, std::optional<Node> label);  // `loop`, `while`, `for`
// A block expression at `{`, with the prefix tokens and label already put into `e`.
Result<Node> finish_block_expr(Cursor& cur, Node e);

// A block-like expression (if, match, plain, unsafe, const and labeled blocks,
// loops, and an invisible group holding one) ends an expression statement
// without `;` and is not continued by a binary operator there.
bool is_block_like(const Node& e);
// Whether the current token can start an expression (for the optional values
// of `return`, `break`, `yield` and range ends).
bool can_begin_expr(const Cursor& cur, Restrictions r);
// At a label: `'a` followed by a single `:`.
bool at_label(const Cursor& cur);
// At `!` and a delimited group after a path: a macro call.
bool at_macro_bang(const Cursor& cur);

// Expressions separated by commas to the end of `in` (a trailing comma
// allowed), into `list`.
struct ListShape {
  std::size_t count = 0;
  bool trailing_comma = false;
};
Result<ListShape> parse_expr_list(Cursor& in, Node& list);

// `{`, inner attributes, `entry(inner)` up to the end, `}`: into `n`.
// (`entry` yields one node per call.)
template <class F>
Status parse_braced_entries(Cursor& cur, Node& n, F&& entry) {
  KELVO_TRY(Cursor in, cur.expect_group(Delim::Brace, n));
  KELVO_TRY(std::vector<Node> attrs, parse_inner_attrs(in));
  for (Node& a : attrs) n.add(std::move(a));
  while (!in.eof()) {
    KELVO_TRY(Node e, entry(in));
    n.add(std::move(e));
  }
  cur.close_group(in, n);
  return ok_status();
}

// Bounds the height of the tree that a chain of operators builds in a loop
// rather than by recursion (`a + b + c`, `x.f().g()`): every link adds one
// level on top of its left operand, and stands as high as its other operands
// (right operand, arguments, index) plus one. Those are counted too, or chains
// nested in arguments would add up unseen. (Recursion is bounded by DepthGuard.)
class ChainHeight {
 public:
  static constexpr std::size_t kMax = 8 * ParseState::kMaxDepth;
  // Accounts for wrapping `lhs` in one more node; false when the tree gets too high.
  bool link(const Node& lhs);
  // Accounts for `operand` going into the node of the last link; false when the tree gets too high.
  bool operand(const Node& operand);

 private:
  std::size_t height_ = 0;  // of the chain so far; 0 before the first link
};

// A node of kind `k` whose first child is `inner`.
Node wrap(SyntaxKind k, Node inner);
// The operator of a BinExpr, as written (`&&`, `+=`, ...).
std::string bin_op(const Node& bin);
// Puts `attrs` in front of the children of `n` (outer attributes belong to the expression they precede).
void prepend_attrs(Node& n, std::vector<Node> attrs);

}  // namespace kelvo::syntax::expr
