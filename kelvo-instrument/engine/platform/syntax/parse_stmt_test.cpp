/*
 * Lexes short snippets, parses each as one complete block and compares the outcome as text: the
 * shape of each statement, the kinds of the children, or an error message with the number of the
 * token it points at. The tables of valid input go through `expect_statements`, which prints a
 * block's children with `statements`, so a row shows where one statement ends and the next begins.
 * Further tests build a token stream by hand to get invisible groups, check that the tree gives
 * back its tokens with their spans, and make sure extreme nesting ends in an error.
 */
#include <gtest/gtest.h>

#include "platform/syntax/parse_expr_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::syntax {
namespace {

using expr_test::lex;
using expr_test::shape;

Result<test::Parsed> parse_block_text(std::string_view text) {
  return expr_test::parse_all(lex(text), [](Cursor& c) { return parse_block(c); });
}

// The statements of a block, one shape each, separated by " | ".
std::string statements(std::string_view text) {
  auto r = parse_block_text(text);
  // A failed parse becomes text too, so a table row that should parse fails with the parser's
  // message beside the expected shape, and the failed result is never dereferenced.
  if (!r.ok()) return "error: " + r.error().message();
  std::string out;
  for (const NodeView& c : r->children()) {
    // These are the block's own inner attributes, such as `#![allow(x)]`. Outer attributes sit
    // inside the statement they belong to and still show up in its shape.
    if (c.kind() == SyntaxKind::Attr) continue;
    if (!out.empty()) out += " | ";
    // Items print as their kind only: their inside belongs to the item parser's tests.
    out += is_item(c.kind()) ? std::string(kind_name(c.kind())) : shape(c);
  }
  return out;
}

struct StmtCase {
  const char* input;
  const char* statements;
};

void expect_statements(const std::vector<StmtCase>& cases) {
  // The input is streamed because every row shares this one source line; without it a failure
  // would not say which row broke. `EXPECT_EQ` lets the remaining rows run.
  for (const StmtCase& c : cases) EXPECT_EQ(statements(c.input), c.statements) << c.input;
}

// The place of an attribute depends on the statement. `#[a] let x = 1;` keeps it directly in the
// LetStmt, which was opened before the attributes were read. For `#[a] f();` the parser goes back
// to the start and lets the expression take it, so it lands inside the CallExpr. `let (A | B)`
// passes because only a pattern that is itself an OrPat is refused.
TEST(ParseStmt, Statements) {
  expect_statements({
      {"{}", ""},
      {"{ a; b }", "ExprStmt(a ;) | ExprStmt(b)"},
      {"{ ; ; }", "EmptyStmt(;) | EmptyStmt(;)"},
      {"{ let x; }", "LetStmt(let x ;)"},
      {"{ let x: u8 = 1; }", "LetStmt(let x : u8 = 1 ;)"},
      {"{ let (A | B) = t; }", "LetStmt(let ( A | B ) = t ;)"},
      {"{ let (a, b) = t; }", "LetStmt(let ( a , b ) = t ;)"},
      {"{ let Some(x) = y else { return }; }",
       "LetStmt(let Some ( x ) = y else Block(ExprStmt(ReturnExpr(return))) ;)"},
      {"{ let x = S { a: 1 }; }", "LetStmt(let x = RecordExpr(S RecordExprFieldList(RecordExprField(a : 1))) ;)"},
      {"{ #[a] let x = 1; }", "LetStmt(# [ a ] let x = 1 ;)"},
      {"{ #[a] f(); }", "ExprStmt(CallExpr(# [ a ] f ArgList()) ;)"},
      {"{ x = if a { 1 } else { 2 }; }",
       "ExprStmt(BinExpr(x = IfExpr(if a Block(ExprStmt(1)) else BlockExpr(Block(ExprStmt(2))))) ;)"},
      {"{ a + b }", "ExprStmt(BinExpr(a + b))"},
      {"{ 'a: { break 'a; } }", "ExprStmt(BlockExpr(Label(' a :) Block(ExprStmt(BreakExpr(break ' a) ;))))"},
  });
}

// A block-like expression statement ends without `;` and is not continued by
// a binary operator, a call or an index; `.` and `?` do continue it.
TEST(ParseStmt, BlockLikeStatementBoundaries) {
  // In `{ 1 } - 1` the block ends its statement without `;`, so the next `parse_stmt` starts at
  // `-` and reads a prefix expression. The last row has the same tokens on the right of `=`, where
  // they make one BinExpr.
  expect_statements({
      {"{ { 1 } - 1 }", "ExprStmt(BlockExpr(Block(ExprStmt(1)))) | ExprStmt(PrefixExpr(- 1))"},
      {"{ if a {} (b) }", "ExprStmt(IfExpr(if a Block())) | ExprStmt(ParenExpr(b))"},
      {"{ if a {} [1] }", "ExprStmt(IfExpr(if a Block())) | ExprStmt(ArrayExpr(1))"},
      {"{ match x {} *y }", "ExprStmt(MatchExpr(match x MatchArmList())) | ExprStmt(PrefixExpr(* y))"},
      {"{ loop {} ; }", "ExprStmt(LoopExpr(loop Block()) ;)"},
      {"{ while a {} for x in y {} }", "ExprStmt(WhileExpr(while a Block())) | ExprStmt(ForExpr(for x in y Block()))"},
      {"{ unsafe {} const {} }", "ExprStmt(BlockExpr(unsafe Block())) | ExprStmt(BlockExpr(const Block()))"},
      {"{ match x {}.len() }", "ExprStmt(MethodCallExpr(MatchExpr(match x MatchArmList()) . len ArgList()))"},
      {"{ match x {}.len() + 1 }",
       "ExprStmt(BinExpr(MethodCallExpr(MatchExpr(match x MatchArmList()) . len ArgList()) + 1))"},
      {"{ if a {}? ; }", "ExprStmt(TryExpr(IfExpr(if a Block()) ?) ;)"},
      // An async block is an ordinary operand.
      {"{ async {} + 1 }", "ExprStmt(BinExpr(BlockExpr(async Block()) + 1))"},
      // Outside statement position the same tokens form one expression.
      {"{ x = { 1 } - 1; }", "ExprStmt(BinExpr(x = BinExpr(BlockExpr(Block(ExprStmt(1))) - 1)) ;)"},
  });
}

// A macro call in statement position is a MacroStmt unless an expression
// continues it; with braces it ends the statement unless `.` or `?` follows.
TEST(ParseStmt, MacroStatements) {
  // An attribute moves with the outcome: `#[a] m!();` has it inside the MacroCall, while in `#[a]
  // m!(x) + 1;` it goes to the MacroExpr around the call. `x != y` guards the lookahead: `x`
  // parses as a path, but the `!` there starts no macro call, so the parser rewinds and reads a
  // comparison.
  expect_statements({
      {"{ println!(\"x\"); }", "MacroStmt(MacroCall(println ! ( \"x\" ) ;))"},
      {"{ m![1] }", "MacroStmt(MacroCall(m ! [ 1 ]))"},
      {"{ m!{} m!{}; x }", "MacroStmt(MacroCall(m ! { })) | MacroStmt(MacroCall(m ! { } ;)) | ExprStmt(x)"},
      {"{ #[a] m!(); }", "MacroStmt(MacroCall(# [ a ] m ! ( ) ;))"},
      {"{ a::b!(); }", "MacroStmt(MacroCall(a :: b ! ( ) ;))"},
      {"{ m!{} - 1 }", "MacroStmt(MacroCall(m ! { })) | ExprStmt(PrefixExpr(- 1))"},
      {"{ m!(x).f(); }", "ExprStmt(MethodCallExpr(MacroExpr(MacroCall(m ! ( x ))) . f ArgList()) ;)"},
      {"{ m!{}.f() }", "ExprStmt(MethodCallExpr(MacroExpr(MacroCall(m ! { })) . f ArgList()))"},
      {"{ m!(x) + 1 }", "ExprStmt(BinExpr(MacroExpr(MacroCall(m ! ( x ))) + 1))"},
      {"{ #[a] m!(x) + 1; }", "ExprStmt(BinExpr(MacroExpr(# [ a ] MacroCall(m ! ( x ))) + 1) ;)"},
      {"{ x != y }", "ExprStmt(BinExpr(x != y))"},
  });
}

// Items stand directly in the block; contextual keywords stay identifiers.
TEST(ParseStmt, ItemsAmongStatements) {
  // The first keyword alone does not decide: `static Y` and `async fn` are items, but `static ||
  // 1` is a closure and `async move {}` a block expression.
  expect_statements({
      {"{ fn f() {} struct S; x }", "Fn | Struct | ExprStmt(x)"},
      {"{ #[inline] fn f() {} }", "Fn"},
      {"{ pub(crate) use a::b; }", "Use"},
      {"{ async fn f() {} unsafe fn g() {} const fn h() {} }", "Fn | Fn | Fn"},
      {"{ const X: u8 = 1; static Y: u8 = 2; const _: () = (); }", "Const | Static | Const"},
      {"{ unsafe impl S for T {} extern \"C\" {} mod m {} trait T {} enum E {} type A = B; }",
       "Impl | ExternBlock | Module | Trait | Enum | TypeAlias"},
      {"{ union U { a: u8 } macro_rules! m { () => {} } }", "Union | MacroRules"},
      {"{ union = 1; auto = 2; default = 3; macro_rules = 4 }",
       "ExprStmt(BinExpr(union = 1) ;) | ExprStmt(BinExpr(auto = 2) ;) | ExprStmt(BinExpr(default = 3) ;) | "
       "ExprStmt(BinExpr(macro_rules = 4))"},
      {"{ static || 1; async move {}; async || 1; }",
       "ExprStmt(ClosureExpr(static ParamList(||) 1) ;) | ExprStmt(BlockExpr(async move Block()) ;) | "
       "ExprStmt(ClosureExpr(async ParamList(||) 1) ;)"},
  });
}

// An invisible group (a macro's `$b:block` or `$e:expr`) stands as its content does.
TEST(ParseStmt, InvisibleGroupStatements) {
  TokenStream ts;
  ts.open(Delim::Brace, 1);
  // The block in this group ends its statement without `;`, as a written `{ a }` would, although
  // `let` follows at once.
  group(ts, Delim::None, 2, lex("{ a }"), 3);
  ts.append(lex("let x = 1;"));
  group(ts, Delim::None, 4, lex("f(x)"), 5);
  // The call needs this `;` because another statement follows; `b + c` needs none, as the block
  // ends right after it.
  ts.punct(';', Spacing::Alone, 6);
  group(ts, Delim::None, 7, lex("b + c"), 8);
  ts.close(9);
  auto r = expr_test::parse_all(ts, [](Cursor& c) { return parse_block(c); });
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(test::child_kinds(*r), "ExprStmt LetStmt ExprStmt ExprStmt");
  // Rendering with spans also proves that the invisible delimiters survive in the tree, which the
  // kinds alone would not show.
  EXPECT_EQ(render_with_spans(r->tokens()), render_with_spans(ts));
}

TEST(ParseStmt, InnerAttributesAndRoundTrip) {
  const char* text = "{ #![allow(x)] #[cfg(a)] let x = 1; m!{} if a { b } else { c } 'l: loop {} }";
  auto r = parse_block_text(text);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_TRUE(r->first_child(SyntaxKind::Attr));
  // Tokens are numbered from 1 in reading order: `{` is 1, so the `#` of the inner attribute is 2.
  EXPECT_EQ(r->first_child(SyntaxKind::Attr)->span(), 2u);
  EXPECT_EQ(statements(text),
            "LetStmt(# [ cfg ( a ) ] let x = 1 ;) | MacroStmt(MacroCall(m ! { })) | "
            "ExprStmt(IfExpr(if a Block(ExprStmt(b)) else BlockExpr(Block(ExprStmt(c))))) | "
            "ExprStmt(LoopExpr(Label(' l :) loop Block()))");
  EXPECT_EQ(render_with_spans(r->tokens()), render_with_spans(lex(text)));
}

// Only `&&` and `||` themselves are refused before `else`, not an operator whose operand starts alike.
TEST(ParseStmt, LetElseOtherOperators) {
  // The space in `a & &b` keeps the two `&` from joining into `&&`. `(a && b)` passes because the
  // check looks at the outermost node only, and that is the parentheses.
  for (const char* text : {"{ let x = a & &b else { return }; }", "{ let x = a | |y| y else { return }; }",
                           "{ let x = (a && b) else { return }; }", "{ let x = a & b else { return }; }"}) {
    auto r = parse_block_text(text);
    // gtest evaluates the streamed message only on failure, so `r.error()` is not asked of a
    // successful result.
    EXPECT_TRUE(r.ok()) << text << ": " << r.error().message();
  }
}

TEST(ParseStmt, Errors) {
  // The last number is the token the error points at, with `..` and `&&` counting as two tokens
  // each. In `{ a..{ 1 } - 1; }` the dots are 3 and 4 and the inner block runs from 5 to 7, so the
  // `-` is 8. When a block ends too early, the error points at its closing brace: 6 in `{ let x =
  // 1 }`.
  expr_test::expect_errors({
      {"x", "expected curly braces", 1},
      {"{ a b }", "expected `;`", 3},
      {"{ f() g() }", "expected `;`", 5},
      {"{ -{ 1 }[0]; }", "expected `;`", 6},
      {"{ a..{ 1 } - 1; }", "expected `;`", 8},
      {"{ match x { _ => a..{ 1 } && b, } }", "expected `,`", 14},
      {"{ #[a] }", "unexpected end of input, expected statement after outer attribute", 6},
      {"{ let x = 1 }", "unexpected end of input, expected `;`", 6},
      {"{ let x = if a { b } else { c } else { return }; }",
       "right curly brace `}` before `else` in a `let...else` statement not allowed", 13},
      {"{ let x = a && b else { return }; }", "a `&&` expression cannot be directly assigned in `let...else`", 5},
      {"{ let x = a || b else { return }; }", "a `||` expression cannot be directly assigned in `let...else`", 5},
      {"{ let x = m!{} else { return }; }",
       "right curly brace `}` before `else` in a `let...else` statement not allowed", 8},
      {"{ let = 1; }", "expected pattern", 3},
      {"{ let A | B = x; }", "`let` bindings require top-level or-patterns in parentheses", 3},
      {"{ let | A = x; }", "`let` bindings require top-level or-patterns in parentheses", 3},
  }, [](Cursor& c) { return parse_block(c); });
}

// Each level recurses through `parse_stmt` back into `parse_block`, so the depth guard there must
// stop the descent before the stack runs out. The braces are balanced, which leaves depth as the
// only thing to complain about.
TEST(ParseStmt, DeepBlocksAreAnError) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "{ ";
  for (int i = 0; i < 100000; ++i) text += "} ";
  auto r = parse_block_text(text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "nesting too deep");
}

}  // namespace
}  // namespace kelvo::syntax
