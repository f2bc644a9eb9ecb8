// Private to the expression and statement parsers: the pieces the expression
// families (operators, postfix, atoms, control flow) and the statement parser
// share. Not for use outside platform/syntax.
#pragma once

#include <string>
#include <string_view>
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
Result<NodeId> parse_expr_with(Cursor& cur, Restrictions r);
// Continues an already parsed operand `lhs` with postfix and binary operators,
// as in a statement that starts with a macro call.
Result<NodeId> continue_expr(Cursor& cur, Restrictions r, NodeId lhs);
// The postfix operators (`?`, `.x`, calls, indexing) after `e`.
Result<NodeId> parse_postfix(Cursor& cur, Restrictions r, NodeId e);
// An expression without operators: literal, path, group, block, control flow, closure, ...
Result<NodeId> parse_atom(Cursor& cur, Restrictions r);

// Control flow (parse_expr_control.cpp); the cursor stands on the keyword or the label.
Result<NodeId> parse_if(Cursor& cur);
Result<NodeId> parse_match(Cursor& cur);
Result<NodeId> parse_labeled(Cursor& cur);  // `'a: loop`, `'a: while`, `'a: for`, `'a: { }`
// `loop`, `while`, `for`, into `n`, opened at the keyword or at the label before it.
Result<NodeId> parse_loop_like(Cursor& cur, Open n);
// A block expression at `{`, its node opened before the prefix tokens and label.
Result<NodeId> finish_block_expr(Cursor& cur, Open e);

// A block-like expression (if, match, plain, unsafe, const and labeled blocks,
// loops, and an invisible group holding one) ends an expression statement
// without `;` and is not continued by a binary operator there.
bool is_block_like(const SyntaxTree& t, NodeId e);
// Whether the current token can start an expression (for the optional values
// of `return`, `break`, `yield` and range ends).
bool can_begin_expr(const Cursor& cur, Restrictions r);
// At a label: `'a` followed by a single `:`.
bool at_label(const Cursor& cur);
// At `!` and a delimited group after a path: a macro call.
bool at_macro_bang(const Cursor& cur);

// Expressions separated by commas to the end of `in` (a trailing comma allowed).
struct ListShape {
  std::size_t count = 0;
  bool trailing_comma = false;
};
Result<ListShape> parse_expr_list(Cursor& in);

// `{`, inner attributes, `entry(inner)` up to the end, `}`.
template <class F>
Status parse_braced_entries(Cursor& cur, F&& entry) {
  KELVO_TRY(Cursor in, cur.expect_group(Delim::Brace));
  KELVO_CHECK(parse_inner_attrs(in));
  while (!in.eof()) KELVO_CHECK(entry(in));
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
  bool link(const SyntaxTree& t, NodeId lhs);
  // Accounts for `operand` going into the node of the last link; false when the tree gets too high.
  bool operand(const SyntaxTree& t, NodeId operand);

 private:
  std::size_t height_ = 0;  // of the chain so far; 0 before the first link
};

// Makes the outer attributes completed since `attrs` the first children of `e`, the last node
// (outer attributes belong to the expression they precede); the cursor stands at the end of `e`.
NodeId take_attrs(Cursor& cur, TreeBuilder::Marker attrs, NodeId e);
// The operator of a BinExpr when it is `&&` or `||`, else empty.
std::string_view lazy_bool_op(const SyntaxTree& t, NodeId bin);

}  // namespace kelvo::syntax::expr
