/*
 * Feeds short source strings to the expression parser and compares either a one-line rendering of
 * the tree or the error message and its span. Accepted forms sit in tables that go through one
 * checker, which also compares the parsed tokens with the input's. Tests that care about leftover
 * input, exact spans or tree height call the parser or its wrapper directly. The closing tests
 * generate very long inputs to exercise the nesting limit from both sides: what must be refused,
 * and what must still parse and be copied.
 */
#include <gtest/gtest.h>

#include "platform/lex/input_ref.hpp"
#include "platform/syntax/parse_expr_test_support.hpp"
#include "tests/echo/cpp/token_testing.hpp"

namespace kelvo::syntax {
namespace {

using expr_test::lex;
using expr_test::parse_expr_text;
using expr_test::shape;
using expr_test::shape_or_error;

// One table row. `shape` is compared with the output of `shape_or_error`, so a row that fails to
// parse shows up as a mismatch against `error: ...` text.
struct ShapeCase {
  const char* input;
  const char* shape;
};

// Uses EXPECT checks throughout, so one bad row does not hide the results of the rows after it;
// the input is added to the failure text to tell rows apart.
void expect_shapes(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    auto r = parse_expr_text(c.input);
    // `shape_or_error` looks at the result before reading it, so this line is fine on a failed
    // parse. The token comparison below needs a tree and is therefore guarded.
    EXPECT_EQ(shape_or_error(r), c.shape) << c.input;
    // Every token the parser consumed is printed back, in order.
    if (r.ok()) {
      // The shape leaves out a node's own delimiters, so a lost bracket could go unnoticed there.
      // Comparing with a second lexing of the same input covers that.
      EXPECT_EQ(render(r->tokens()), render(lex(c.input))) << c.input;
    }
  }
}

// The nesting in the expected text is the precedence. `&` binds tighter than `==`, unlike in C, so
// `a & b == c` compares `a & b` with `c`. Arithmetic groups to the left and assignment to the
// right. `a & &b` and `a&&b` differ only in spacing, yet the first borrows `b` and the second is a
// logical and.
TEST(ParseExpr, BinaryPrecedenceAndAssociativity) {
  expect_shapes({
      {"a + b * c", "BinExpr(a + BinExpr(b * c))"},
      {"a * b + c", "BinExpr(BinExpr(a * b) + c)"},
      {"a - b - c", "BinExpr(BinExpr(a - b) - c)"},
      {"a / b % c", "BinExpr(BinExpr(a / b) % c)"},
      {"a << b + c", "BinExpr(a << BinExpr(b + c))"},
      {"a & b == c", "BinExpr(BinExpr(a & b) == c)"},
      {"a | b ^ c & d", "BinExpr(a | BinExpr(b ^ BinExpr(c & d)))"},
      {"a || b && c", "BinExpr(a || BinExpr(b && c))"},
      {"a && b || c", "BinExpr(BinExpr(a && b) || c)"},
      {"a == b && c != d", "BinExpr(BinExpr(a == b) && BinExpr(c != d))"},
      {"a < b && c >= d", "BinExpr(BinExpr(a < b) && BinExpr(c >= d))"},
      {"a = b = c", "BinExpr(a = BinExpr(b = c))"},
      {"a += b * 2", "BinExpr(a += BinExpr(b * 2))"},
      {"a <<= b >> 1", "BinExpr(a <<= BinExpr(b >> 1))"},
      {"a >>= 1", "BinExpr(a >>= 1)"},
      {"a |= b | c", "BinExpr(a |= BinExpr(b | c))"},
      {"a & &b", "BinExpr(a & RefExpr(& b))"},
      {"a&&b", "BinExpr(a && b)"},
      {"a < -b", "BinExpr(a < PrefixExpr(- b))"},
      {"_ = f()", "BinExpr(UnderscoreExpr(_) = CallExpr(f ArgList()))"},
  });
}

// Postfix binds tighter than prefix, prefix tighter than `as`, and `as` tighter than `*`: `-x.f()`
// negates the call's result, `!a as u8` casts `!a`, and `a * b as f64` casts only `b`. `raw` acts
// as a modifier only before `const` or `mut`; in `&raw` it is an ordinary path. The cast before
// `<` needs its parentheses, as the error table shows for the bare form.
TEST(ParseExpr, PrefixAndCast) {
  expect_shapes({
      {"-a * b", "BinExpr(PrefixExpr(- a) * b)"},
      {"- - a", "PrefixExpr(- PrefixExpr(- a))"},
      {"!a as u8", "CastExpr(PrefixExpr(! a) as u8)"},
      {"-x.f()", "PrefixExpr(- MethodCallExpr(x . f ArgList()))"},
      {"*a.b", "PrefixExpr(* FieldExpr(a . b))"},
      {"&mut *x", "RefExpr(& mut PrefixExpr(* x))"},
      {"&&x", "RefExpr(& RefExpr(& x))"},
      {"&raw const x", "RefExpr(& raw const x)"},
      {"&raw mut x", "RefExpr(& raw mut x)"},
      {"&raw", "RefExpr(& raw)"},
      {"a as u8 as u16", "CastExpr(CastExpr(a as u8) as u16)"},
      {"a as u8 + 1", "BinExpr(CastExpr(a as u8) + 1)"},
      {"a * b as f64", "BinExpr(a * CastExpr(b as f64))"},
      {"(a as u8) < b", "BinExpr(ParenExpr(CastExpr(a as u8)) < b)"},
      {"&x as *const T", "CastExpr(RefExpr(& x) as * const T)"},
  });
}

// A range binds looser than `||` and tighter than `=`, and either end may be missing. In `a..b ||
// c` the whole `b || c` is the upper end, while `x = a..b` assigns the range. A range without a
// start can also be an operand, as in `&..a` or as the right end in `a.. ..b`.
TEST(ParseExpr, Ranges) {
  expect_shapes({
      {"a..b", "RangeExpr(a .. b)"},
      {"..", "RangeExpr(..)"},
      {"a..", "RangeExpr(a ..)"},
      {"..b", "RangeExpr(.. b)"},
      {"..=b", "RangeExpr(..= b)"},
      {"a..=b", "RangeExpr(a ..= b)"},
      {"a..b + 1", "RangeExpr(a .. BinExpr(b + 1))"},
      {"a..b || c", "RangeExpr(a .. BinExpr(b || c))"},
      {"x = a..b", "BinExpr(x = RangeExpr(a .. b))"},
      {"x = ..", "BinExpr(x = RangeExpr(..))"},
      {"f(..)", "CallExpr(f ArgList(RangeExpr(..)))"},
      {"&..a", "RefExpr(& RangeExpr(.. a))"},
      {"-..", "PrefixExpr(- RangeExpr(..))"},
      {"a.. ..b", "RangeExpr(a .. RangeExpr(.. b))"},
  });
}

// Postfix steps wrap what stands before them, so the first step is the innermost node. Brackets
// are not printed, which is why `a[i]` reads `IndexExpr(a i)`. In `x.0.1.2` the literal `0.1`
// accounts for two field nodes and the final `2` for a third.
TEST(ParseExpr, Postfix) {
  expect_shapes({
      {"a?.b", "FieldExpr(TryExpr(a ?) . b)"},
      {"f(a, b)(c)", "CallExpr(CallExpr(f ArgList(a , b)) ArgList(c))"},
      {"f(a,)", "CallExpr(f ArgList(a ,))"},
      {"a[i][j]", "IndexExpr(IndexExpr(a i) j)"},
      {"x.await?", "TryExpr(AwaitExpr(x . await) ?)"},
      {"x.0", "FieldExpr(x . 0)"},
      {"x.0.1", "FieldExpr(FieldExpr(x . 0.1))"},  // two indices in one literal
      {"x.0.1.2", "FieldExpr(FieldExpr(FieldExpr(x . 0.1)) . 2)"},
      {"a.b.c()", "MethodCallExpr(FieldExpr(a . b) . c ArgList())"},
      {"x.f::<T>(1)", "MethodCallExpr(x . f :: < T > ArgList(1))"},
      {"x.r#type", "FieldExpr(x . r#type)"},
      {"1.0.max(2)", "MethodCallExpr(1.0 . max ArgList(2))"},
  });
}

// A trailing comma is what separates the tuple `(a,)` from the parenthesised `(a)`. An attribute
// covers the postfix chain but not a binary operator: in `#[a] x.f()` it belongs to the method
// call, in `#[a] x + 1` only to `x`. That `x` prints as `PathExpr(...)` because a path expression
// with more than one element is no longer rendered as bare text.
TEST(ParseExpr, Atoms) {
  expect_shapes({
      {"()", "TupleExpr()"},
      {"(a)", "ParenExpr(a)"},
      {"(a,)", "TupleExpr(a ,)"},
      {"(a, b)", "TupleExpr(a , b)"},
      {"[]", "ArrayExpr()"},
      {"[a, b,]", "ArrayExpr(a , b ,)"},
      {"[0; n]", "ArrayExpr(0 ; n)"},
      {"true", "true"},
      {"\"s\"", "\"s\""},
      {"a::b::<T>::c", "a :: b ::< T >:: c"},
      {"<T as Tr>::f()", "CallExpr(< T as Tr >:: f ArgList())"},
      {"self.x", "FieldExpr(self . x)"},
      {"vec![1, 2]", "MacroExpr(MacroCall(vec ! [ 1 , 2 ]))"},
      {"a!{} + 1", "BinExpr(MacroExpr(MacroCall(a ! { })) + 1)"},
      {"try!(f()?)", "MacroExpr(MacroCall(try ! ( f ( ) ? )))"},
      {"S { a: 1, b, ..base }",
       "RecordExpr(S RecordExprFieldList(RecordExprField(a : 1) , RecordExprField(b) , .. base))"},
      {"S { 0: x, }", "RecordExpr(S RecordExprFieldList(RecordExprField(0 : x) ,))"},
      {"S { .. }", "RecordExpr(S RecordExprFieldList(..))"},
      {"#[a] x + 1", "BinExpr(PathExpr(# [ a ] x) + 1)"},
      {"#[a] x.f()", "MethodCallExpr(# [ a ] x . f ArgList())"},
  });
}

// A closure body runs as far as an expression can, so `|x| x + 1` returns the sum, and in `f(|x|
// x, 2)` the comma ends it. With a written return type the body must be a block; `|x| -> u8 x` is
// in the error table. Empty parameters arrive as `||`, which still yields a ParamList.
TEST(ParseExpr, BlocksAndClosures) {
  expect_shapes({
      {"{ 1 }", "BlockExpr(Block(ExprStmt(1)))"},
      {"unsafe { x }", "BlockExpr(unsafe Block(ExprStmt(x)))"},
      {"async move {}", "BlockExpr(async move Block())"},
      {"async {}", "BlockExpr(async Block())"},
      {"const { 1 }", "BlockExpr(const Block(ExprStmt(1)))"},
      {"'a: { break 'a 1 }", "BlockExpr(Label(' a :) Block(ExprStmt(BreakExpr(break ' a 1))))"},
      {"|x| x + 1", "ClosureExpr(ParamList(| Param(x) |) BinExpr(x + 1))"},
      {"|| 1", "ClosureExpr(ParamList(||) 1)"},
      {"move |a, b: u8| a", "ClosureExpr(move ParamList(| Param(a) , Param(b : u8) |) a)"},
      {"async move |x| x", "ClosureExpr(async move ParamList(| Param(x) |) x)"},
      {"async || {}", "ClosureExpr(async ParamList(||) BlockExpr(Block()))"},
      {"|x: u8| -> u8 { x }", "ClosureExpr(ParamList(| Param(x : u8) |) RetType(-> u8) BlockExpr(Block(ExprStmt(x))))"},
      {"for<'a> |x: &'a u8| *x",
       "ClosureExpr(ForBinder(for GenericParamList(< LifetimeParam(' a) >)) ParamList(| Param(x : & ' a u8) |) "
       "PrefixExpr(* x))"},
      {"|| -> dyn A + B { x }", "ClosureExpr(ParamList(||) RetType(-> dyn A + B) BlockExpr(Block(ExprStmt(x))))"},
      {"|(a, b)| a", "ClosureExpr(ParamList(| Param(( a , b )) |) a)"},
      {"f(|x| x, 2)", "CallExpr(f ArgList(ClosureExpr(ParamList(| Param(x) |) x) , 2))"},
  });
}

// A `let` value stops before `&&`, so `let A = a == b && let B = c` is two conditions joined by
// `&&`, the first matching on `a == b`. A match arm with a block body needs no comma after it.
// `return` and `break` without a value may be a left operand, as in `return != x`, because `!=`
// cannot begin an expression.
TEST(ParseExpr, ControlFlow) {
  expect_shapes({
      {"if a { b } else if c { d } else { e }",
       "IfExpr(if a Block(ExprStmt(b)) else IfExpr(if c Block(ExprStmt(d)) else BlockExpr(Block(ExprStmt(e)))))"},
      {"if let Some(x) = y && z {}", "IfExpr(if BinExpr(LetExpr(let Some ( x ) = y) && z) Block())"},
      {"if a && let A = b {}", "IfExpr(if BinExpr(a && LetExpr(let A = b)) Block())"},
      {"if a || b && c {}", "IfExpr(if BinExpr(a || BinExpr(b && c)) Block())"},
      {"if let A = a == b && let B = c {}",
       "IfExpr(if BinExpr(LetExpr(let A = BinExpr(a == b)) && LetExpr(let B = c)) Block())"},
      {"while let Some(x) = it.next() {}",
       "WhileExpr(while LetExpr(let Some ( x ) = MethodCallExpr(it . next ArgList())) Block())"},
      {"for x in 0..n {}", "ForExpr(for x in RangeExpr(0 .. n) Block())"},
      {"for x in 0.. {}", "ForExpr(for x in RangeExpr(0 ..) Block())"},
      {"'outer: loop { continue 'outer }",
       "LoopExpr(Label(' outer :) loop Block(ExprStmt(ContinueExpr(continue ' outer))))"},
      {"'a: while x {}", "WhileExpr(Label(' a :) while x Block())"},
      {"match x { A => 1, B if c => {} _ => 2 }",
       "MatchExpr(match x MatchArmList(MatchArm(A => 1 ,) MatchArm(B MatchGuard(if c) => BlockExpr(Block())) "
       "MatchArm(_ => 2)))"},
      {"match x { A | B => f(), }", "MatchExpr(match x MatchArmList(MatchArm(A | B => CallExpr(f ArgList()) ,)))"},
      {"match x {}.len()", "MethodCallExpr(MatchExpr(match x MatchArmList()) . len ArgList())"},
      {"return", "ReturnExpr(return)"},
      {"return a + b", "ReturnExpr(return BinExpr(a + b))"},
      {"break", "BreakExpr(break)"},
      {"break 'a", "BreakExpr(break ' a)"},
      {"break ('a: loop {})", "BreakExpr(break ParenExpr(LoopExpr(Label(' a :) loop Block())))"},
      {"yield x", "YieldExpr(yield x)"},
      {"become f()", "BecomeExpr(become CallExpr(f ArgList()))"},
      {"x = return", "BinExpr(x = ReturnExpr(return))"},
      {"return != x", "BinExpr(ReturnExpr(return) != x)"},
      {"break <= x", "BinExpr(BreakExpr(break) <= x)"},
      // A value after `return` may be a block, or a struct literal even in a condition; `break` leaves a `{` there.
      {"if return {} {}", "IfExpr(if ReturnExpr(return BlockExpr(Block())) Block())"},
      {"if break {}", "IfExpr(if BreakExpr(break) Block())"},
      {"if return S {} {}", "IfExpr(if ReturnExpr(return RecordExpr(S RecordExprFieldList())) Block())"},
  });
}

// In conditions and scrutinees a path before `{` is not a struct literal,
// except inside delimiters.
TEST(ParseExpr, NoStructInConditions) {
  // The brace goes to the enclosing construct instead: `if x == S {}` compares `x` with the path
  // `S` and has an empty body. In the last row the arm body lies inside the match's own braces, so
  // `S {}` is a struct literal again.
  expect_shapes({
      {"if x == S {}", "IfExpr(if BinExpr(x == S) Block())"},
      {"match S {}", "MatchExpr(match S MatchArmList())"},
      {"while x {}", "WhileExpr(while x Block())"},
      {"for x in v {}", "ForExpr(for x in v Block())"},
      {"if (S {}) == x {}",
       "IfExpr(if BinExpr(ParenExpr(RecordExpr(S RecordExprFieldList())) == x) Block())"},
      {"if f(S {}) {}", "IfExpr(if CallExpr(f ArgList(RecordExpr(S RecordExprFieldList()))) Block())"},
      {"match x { _ => S {} }", "MatchExpr(match x MatchArmList(MatchArm(_ => RecordExpr(S RecordExprFieldList()))))"},
  });
}

TEST(ParseExpr, InvisibleGroupIsGroupExpr) {
  // These tokens get spans 1 to 3 from `lex`, and the ones added by hand use 50 to 53, so no two
  // tokens in the stream share a span.
  TokenStream inner = lex("a + b");
  TokenStream ts;
  // The group makes `a + b` a single operand. Without it the same tokens would parse as `a + (b *
  // c)`.
  group(ts, Delim::None, 50, inner, 51);
  ts.punct('*', Spacing::Alone, 52);
  ts.ident("c", 53);
  auto r = expr_test::parse_all(ts, [](Cursor& c) { return parse_expr(c); });
  // ASSERT, not EXPECT, since the lines below dereference `r`.
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(shape(*r), "BinExpr(GroupExpr(BinExpr(a + b)) * c)");
  // Comparing spans as well as text catches a token that was replaced by one with the same
  // spelling but another position.
  EXPECT_EQ(render_with_spans(r->tokens()), render_with_spans(ts));
}

// `parse_expr` reads one expression and leaves what follows.
TEST(ParseExpr, StopsAfterOneExpression) {
  TokenStream ts = lex("a + b, c");
  ParseState state;
  Cursor cur(ts, state);
  auto r = parse_expr(cur);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(shape(view(cur.tree(), *r)), "BinExpr(a + b)");
  // The comma must still be under the cursor, because the caller of `parse_expr` decides what a
  // separator means.
  EXPECT_TRUE(cur.at_punct(','));

  // `ts` is reused for the second input, so a new cursor is made for it and `cur` is not touched
  // again.
  ts = lex("S {} x");
  Cursor cond(ts, state);
  // In this context `S` alone is the expression and the brace group stays for the caller, the way
  // an `if` needs it for its body.
  r = parse_expr(cond, ExprContext::NoStruct);
  ASSERT_TRUE(r.ok());
  // `*r` now holds a node from the second parse, so it is viewed through `cond.tree()`, not the
  // first cursor's tree.
  EXPECT_EQ(shape(view(cond.tree(), *r)), "S");
  EXPECT_TRUE(cond.at_group(Delim::Brace));
}

// `x.0.1` comes as `x`, `.`, `0.1`: two tuple indices in one literal, two field expressions
// over the same tokens, which print back as they came.
TEST(ParseExpr, TwoTupleIndicesInOneLiteral) {
  auto r = parse_expr_text("x.0.1");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(shape(*r), "FieldExpr(FieldExpr(x . 0.1))");
  // Three tokens for two field nodes: `0.1` keeps its single span 3, so the split into two indices
  // shows only in the tree.
  EXPECT_EQ(render_with_spans(r->tokens()), "x@1 .@2 0.1@3");
}

// Printed from the call's input, the tokens a message quotes would be references to it.
TEST(ParseExpr, MessagesQuoteTheCallsInputAsWritten) {
  TokenStream args;
  TokenStream item = lex("a as u8 < b");
  // The same text appears in the error table; here its tokens are marked before parsing, and the
  // message must still spell out `<` and `u8`.
  mark_call_input(args, item);
  ParseState state;
  Cursor cur(item, state);
  auto r = parse_expr(cur);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "`<` is interpreted as a start of generic arguments for `u8`, not a comparison");
}

TEST(ParseExpr, Errors) {
  // Spans count each punctuation character as a token. In `a == b != c`, `a` is 1, the two `=` are
  // 2 and 3, `b` is 4, so the second comparison starts at 5. Input that ends inside a group is
  // reported at the closing delimiter, as in `(1 + )` at 4, and at 0 when the whole input ends.
  // Cast errors point at the start of the cast: 3 for `a * b as u8[0]`, where only `b` is cast. In
  // `if return {}` the braces become the returned value, so the body is missing.
  expr_test::expect_errors({
      {"", "unexpected end of input, expected expression", 0},
      {"a +", "unexpected end of input, expected expression", 0},
      {"(1 + )", "unexpected end of input, expected expression", 4},
      {"a < b < c", "comparison operators cannot be chained", 4},
      {"a == b != c", "comparison operators cannot be chained", 5},
      {"a as u8 < b", "`<` is interpreted as a start of generic arguments for `u8`, not a comparison", 4},
      {"a as u8 << b", "`<<` is interpreted as a start of generic arguments for `u8`, not a shift", 4},
      {"1..=", "unexpected end of input, inclusive range with no end", 0},
      {"a...b", "unexpected token: `...`", 2},
      {"a<-b", "unexpected token: `<-`", 2},
      {"if return {}", "unexpected end of input, expected curly braces", 0},
      {"a as u8.f()", "cast cannot be followed by a method call", 1},
      {"a as u8.f::<T>()", "cast cannot be followed by a method call", 1},
      {"-a as u8.0", "cast cannot be followed by a field access", 1},
      {"a as u8.await", "cast cannot be followed by `.await`", 1},
      {"a as u8?", "cast cannot be followed by `?`", 1},
      {"a * b as u8[0]", "cast cannot be followed by indexing", 3},
      {"if let A = a || b {}", "`||` operators are not supported in let chain conditions", 6},
      {"if a || let A = b {}", "`||` operators are not supported in let chain conditions", 3},
      {"if let x = 1 = a {}", "expected expression, found `let` statement", 2},
      {"if let x = 1..2 {}", "expected expression, found `let` statement", 2},
      {"if a && let x = b == c && d = e {}", "expected expression, found `let` statement", 5},
      {"while a && let A = b || c {}", "`||` operators are not supported in let chain conditions", 9},
      {"break 'a: loop {}",
       "parentheses are required around this expression to avoid confusion with a labeled break expression", 2},
      {"x.", "unexpected end of input, expected identifier or integer", 0},
      {"x.1e3", "unexpected token: `1e3`", 3},
      {"x.(1)", "expected identifier or integer", 3},
      {"x.match", "expected identifier, found keyword `match`", 3},
      {"x.f::<T>", "field expressions cannot have generic arguments", 3},
      {"f(a b)", "expected `,`", 4},
      {"(a b)", "expected `,`", 3},
      {"[a; b c]", "unexpected token", 5},
      {"x[a b]", "unexpected token", 4},
      {"S { a: 1, ..b, }", "cannot use a comma after the base struct", 10},
      {"S { a b }", "expected `,`", 4},
      {"let x = 1", "expected expression, found `let` statement", 1},
      {"!let x = 1", "expected expression, found `let` statement", 2},
      {"fn", "expected expression, found keyword `fn`", 1},
      {"|x| -> u8 x", "expected curly braces", 7},
      {"'a: x", "expected `while`, `for`, `loop` or `{` after a label", 4},
      {"if a {} else b", "expected curly braces", 6},
      {"if a b", "expected curly braces", 3},
      {"for x v {}", "expected `in`", 3},
      {"match x { A => 1 B => 2 }", "expected `,`", 8},
      {"match x { A }", "unexpected end of input, expected `=>`", 5},
  }, [](Cursor& c) { return parse_expr(c); });
}

// Joins `n` copies of `s` with nothing between them; zero copies give an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Deep nesting is refused with an error at the offending token, never a crash.
TEST(ParseExpr, DeepNestingIsAnError) {
  // The inputs grow the tree in different ways: groups and prefix operators nest inward, while `x
  // + x + ...`, `.f()` and `?` wrap an ever taller left side. The space in `.. ` keeps
  // neighbouring ranges apart, since three dots in a row would read as `...`.
  for (const std::string& input : {repeat("(", 100000) + "x" + repeat(")", 100000), repeat("-", 100000) + "x",
                                   repeat(".. ", 100000), repeat("!", 100000) + "x", repeat("&", 100000) + "x",
                                   "x" + repeat(".f()", 100000), "x" + repeat(" + x", 100000),
                                   "x" + repeat("?", 100000), repeat("[", 100000) + repeat("]", 100000),
                                   repeat("|x| ", 100000) + "x", repeat("if x { ", 50000) + repeat("}", 50000)}) {
    auto r = parse_expr_text(input);
    // Only the first 20 characters are printed, as the full input can run to hundreds of
    // thousands.
    ASSERT_FALSE(r.ok()) << input.substr(0, 20);
    EXPECT_EQ(r.error().message(), "nesting too deep") << input.substr(0, 20);
    // The error must carry the span of a real token and not the call site, which would give the
    // user no position inside the input.
    EXPECT_NE(r.error().span(), kCallSite);
  }
}

// Right-associative chains nest by recursion, and chains nested in the operands of
// other chains build high trees in a loop: both are refused, never a stack overflow
// in the parser or in the recursive copy and destruction of the tree. Each of these
// crashed once.
TEST(ParseExpr, DeepChainsAreAnError) {
  // Builds from the inside out: `level` wraps the previous string, so two levels of an index give
  // `a[a[a]...]...`. With zero levels the result is just `a`.
  auto nest = [](int levels, auto level) {
    std::string e = "a";
    for (int i = 0; i < levels; ++i) e = level(e);
    return e;
  };
  // Appended after each nested argument, so a tree that ignored its operands' depth would pile up
  // 100 chains of 2000 links.
  std::string links = repeat(".a", 2000);
  // `what` stands in for the input in failure messages, as the inputs are far too long to print.
  // The compound row has five operators repeated 6000 times, 30000 in all, matching the plain
  // assignments. The tuple row reaches 3000 levels from 1500 repeats.
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {
      {"assignments", repeat("a = ", 30000) + "a"},
      {"compound assignments", repeat("a += a -= a *= a <<= a |= ", 6000) + "a"},
      {"assignments in a block", "{ " + repeat("a = ", 30000) + "a; }"},
      {"right operands", nest(100, [](const std::string& e) { return "a + (" + e + ")" + repeat(" + a", 2000); })},
      {"call arguments", nest(100, [&](const std::string& e) { return "f(a, " + e + ")" + links; })},
      {"method arguments", nest(100, [&](const std::string& e) { return "a.m(" + e + ")" + links; })},
      {"indices", nest(100, [&](const std::string& e) { return "a[" + e + "]" + links; })},
      {"tuple index pairs", "a" + repeat(".0.1", 1500)},  // two levels each
  };
  for (const Case& c : cases) {
    auto r = parse_expr_text(c.input);
    if (r.ok()) {
      // Reports the height reached and moves on, so the other cases still run; `r.error()` below
      // is only for a failed parse.
      ADD_FAILURE() << c.what << " parsed, " << r->record().height << " nodes high";
      continue;
    }
    EXPECT_EQ(r.error().message(), "nesting too deep") << c.what;
    EXPECT_NE(r.error().span(), kCallSite) << c.what;
  }
}

// Long chains that real code writes stay well inside the bound. The bound is
// on the depth of the tree a chain builds, its operands' depth included, so
// chains nested in groups cannot add up to a tree too deep to copy or destroy.
TEST(ParseExpr, ChainsAreBoundedByTreeDepth) {
  EXPECT_TRUE(parse_expr_text("x" + repeat(" + x", 1000)).ok());
  EXPECT_TRUE(parse_expr_text("x" + repeat(".f(1)", 1000)).ok());
  auto nest = [](int levels) {
    std::string e = "x";
    // Each round puts the previous text in parentheses at the deep left end of a new chain of 900
    // additions, so the depths add up: a little over 1800 for two rounds and 2700 for three.
    for (int i = 0; i < levels; ++i) e = "(" + e + ")" + repeat(" + x", 900);
    return e;
  };
  auto two = parse_expr_text(nest(2));
  ASSERT_TRUE(two.ok()) << two.error().message();
  // The recorded height includes the parenthesised chain, so it is the sum of both chains that
  // must fit the bound.
  EXPECT_LE(two->record().height, kMaxTreeHeight);
  // Accepting a tree is only useful if it can also be copied and destroyed, both recursive. The
  // copy is compared from its own root with the original node.
  SyntaxTree copy = two->tree->copy(two->id);
  EXPECT_TRUE(structurally_equal(copy, copy.root(), *two->tree, two->id));
  // No single chain here is longer than in the accepted case; only the sum of the three exceeds
  // the bound.
  auto three = parse_expr_text(nest(3));
  ASSERT_FALSE(three.ok());
  EXPECT_EQ(three.error().message(), "nesting too deep");
}

}  // namespace
}  // namespace kelvo::syntax
