/*
 * Checks the item parser from source text to tree: which node kind an item gets, which children it
 * has, and which message and column a bad input gives. Most tests are tables whose rows go through
 * one_item and a support helper, while whole-stream entries such as parse_file and parse_fn_item
 * are called on a token stream directly. Streams that text cannot express, with the invisible
 * groups of declarative macros, are built by macro_made or token by token. The last tests guard
 * the limits on depth, steps and idle looks, so a change to the look-ahead or to the cursor's
 * accounting should be checked against them.
 */
#include "platform/syntax/parse_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::syntax {
namespace {

using test::BadCase;
using test::child_kinds;
using test::round_trip;

// Gives the helpers a parser with the plain signature they call, so that a row needs only its
// source.
Result<NodeId> one_item(Cursor& cur) { return parse_item(cur); }

TEST(ParseItem, EveryItemKindRoundTrips) {
  struct Case {
    std::string_view src;
    SyntaxKind kind;
  };
  // Some rows sit close to another kind. `const fn_like` is a constant, because `fn_like` is not
  // the keyword `fn`. `trait A<T> = ...` is dispatched as a trait and only parse_trait can tell
  // that it is an alias. Plain macro calls have no kind in item_kind_at and keep the MacroCall
  // that parse_item opened with.
  const Case cases[] = {
      {"fn f() {}", SyntaxKind::Fn},
      {"pub const async unsafe extern \"C\" fn f() {}", SyntaxKind::Fn},
      {"unsafe extern fn f();", SyntaxKind::Fn},
      {"safe fn f();", SyntaxKind::Fn},
      {"default fn f() {}", SyntaxKind::Fn},
      {"fn f<'a, T: ?Sized + 'a, const N: usize = 3>(x: &'a T) -> [u8; N] where T: Clone {}", SyntaxKind::Fn},
      {"fn f(self: Box<Self>, #[a] _: u8, (a, b): (u8, u8), ...) {}", SyntaxKind::Fn},
      {"struct S;", SyntaxKind::Struct},
      {"struct S<T> where T: Copy { pub a: T, pub(crate) b: u8, }", SyntaxKind::Struct},
      {"struct S<T>(pub (A, B), pub(crate) T) where T: Copy;", SyntaxKind::Struct},
      {"struct S { unsafe a: u8, b: u8 = 1 }", SyntaxKind::Struct},
      {"union U { a: u32, b: f32 }", SyntaxKind::Union},
      {"enum E<T> { A, B(T), C { x: i32 }, D = 5, #[a] pub(crate) F }", SyntaxKind::Enum},
      {"pub unsafe auto trait T: Sized + 'static where Self: Copy { fn f(&self); type A: Clone = u8; const C: u8; }",
       SyntaxKind::Trait},
      {"trait A<T> = Clone + Send where T: Copy;", SyntaxKind::TraitAlias},
      {"impl<T> Tr for S<T> where T: Tr { default fn f(&self) {} }", SyntaxKind::Impl},
      {"default unsafe impl<T: Send> Send for S<T> {}", SyntaxKind::Impl},
      {"impl<T> const Tr for S {}", SyntaxKind::Impl},
      {"impl !Send for S {}", SyntaxKind::Impl},
      {"impl ! {}", SyntaxKind::Impl},
      {"impl <S as Tr>::A {}", SyntaxKind::Impl},
      {"impl dyn Tr + Send { #![a] }", SyntaxKind::Impl},
      {"type T<U> where U: Copy = Vec<U> where U: Clone;", SyntaxKind::TypeAlias},
      {"const X: u8 = 1;", SyntaxKind::Const},
      {"const _: () = ();", SyntaxKind::Const},
      {"const fn_like: fn() = f;", SyntaxKind::Const},
      {"static mut X: [u8; 2] = [0; 2];", SyntaxKind::Static},
      {"unsafe mod m { #![a] fn f() {} }", SyntaxKind::Module},
      {"mod m;", SyntaxKind::Module},
      {"extern crate self as s;", SyntaxKind::ExternCrate},
      {"extern crate alloc as _;", SyntaxKind::ExternCrate},
      {"use a::b::{self, c as d, e::*, {f}};", SyntaxKind::Use},
      {"use ::{a, b};", SyntaxKind::Use},
      {"use *;", SyntaxKind::Use},
      {"pub(in crate::a) use ::std::vec::Vec as V;", SyntaxKind::Use},
      {"extern \"C\" { fn f(x: i32, ...) -> i32; static X: u8; type T; }", SyntaxKind::ExternBlock},
      {"unsafe extern \"C\" { pub safe fn f(); unsafe static Y: u8; }", SyntaxKind::ExternBlock},
      {"extern { }", SyntaxKind::ExternBlock},
      {"macro_rules! m { ($x:expr) => { $x }; }", SyntaxKind::MacroRules},
      {"macro_rules! try ( () => () );", SyntaxKind::MacroRules},
      {"pub macro m($x:expr) { $x }", SyntaxKind::MacroDef},
      {"macro m { () => {} }", SyntaxKind::MacroDef},
      {"a::m!(1, 2);", SyntaxKind::MacroCall},
      {"m! { x }", SyntaxKind::MacroCall},
      {"#[a] #[b = 1] m![];", SyntaxKind::MacroCall},
  };
  for (const Case& c : cases) {
    auto item = round_trip(c.src, one_item);
    if (item) {
      // Names are compared instead of enum values, so a failure prints words.
      EXPECT_EQ(kind_name(item->kind()), kind_name(c.kind)) << c.src;
    }
  }
}

TEST(ParseItem, FunctionShape) {
  auto fn = round_trip("#[inline] pub async unsafe extern \"C\" fn f<T>(x: T) -> T where T: Copy { x }", one_item);
  ASSERT_TRUE(fn);
  // The qualifiers do not show up here: parse_signature opens its node before it eats them, so
  // they lie inside Signature.
  EXPECT_EQ(child_kinds(*fn), "Attr Visibility Signature Block");
  auto sig = fn->first_child(SyntaxKind::Signature);
  EXPECT_EQ(child_kinds(*sig), "Abi Name GenericParamList ParamList RetType WhereClause");
  // `async` and `unsafe` are bare tokens of the signature, while `extern "C"` has a node of its
  // own, Abi.
  EXPECT_TRUE(sig->has_word(Kw::Async) && sig->has_word(Kw::Unsafe));
  EXPECT_EQ(render(sig->first_child(SyntaxKind::Abi)->tokens()), "extern \"C\"");

  // The visibility is always there; inherited, it has no tokens.
  auto plain = round_trip("fn f();", one_item);
  ASSERT_TRUE(plain);
  // No Block: the `;` that stands for the body is eaten as a plain token.
  EXPECT_EQ(child_kinds(*plain), "Visibility Signature");
  EXPECT_TRUE(plain->first_child(SyntaxKind::Visibility)->empty());
}

TEST(ParseItem, Parameters) {
  struct Case {
    std::string_view src;
    std::string_view params;  // kinds of the ParamList's entries
    std::string_view first;   // kinds inside the first entry
  };
  // `self::a` is no receiver, since a `::` after `self` makes it a path, so the entry is a Param
  // with a PathPat. `&self` has no child nodes because its tokens stand directly in SelfParam.
  // `args: ...` starts as a Param and is turned into a VariadicParam once the dots are seen after
  // the colon.
  const Case cases[] = {
      {"fn f(&self) {}", "SelfParam", ""},
      {"fn f(&'a mut self, x: u8) {}", "SelfParam Param", "Lifetime"},
      {"fn f(mut self: Box<Self>) {}", "SelfParam", "PathType"},
      {"fn f(self::a: u8) {}", "Param", "PathPat PathType"},
      {"fn f(#[a] mut x: u8) {}", "Param", "Attr IdentPat PathType"},
      {"fn f(&(a, b): &(u8, u8)) {}", "Param", "RefPat RefType"},
      {"fn f(S { a, .. }: S, [x, ..]: [u8; 2]) {}", "Param Param", "RecordPat PathType"},
      {"unsafe extern \"C\" fn f(x: i32, args: ...) {}", "Param VariadicParam", "IdentPat PathType"},
  };
  for (const Case& c : cases) {
    auto fn = round_trip(c.src, one_item);
    if (!fn) continue;
    auto list = fn->first_child(SyntaxKind::Signature)->first_child(SyntaxKind::ParamList);
    EXPECT_EQ(child_kinds(*list), c.params) << c.src;
    EXPECT_EQ(child_kinds(*list->first_child()), c.first) << c.src;
  }
}

TEST(ParseItem, TupleFieldVisibility) {
  // `pub (A, B)` is a visibility only when the parentheses hold crate/self/super/in.
  struct Case {
    std::string_view src;
    std::string_view vis;
    SyntaxKind ty;
  };
  // The distance from `(` to `)` decides. In `(crate)` it is 2, one word, so this is a
  // restriction. In `(crate::A)` it is 5, since `::` is two tokens, so this is a type. `(in a::b)`
  // is decided by `in` alone, whatever its length.
  const Case cases[] = {
      {"struct S(pub (A, B));", "pub", SyntaxKind::TupleType},
      {"struct S(pub (crate) A);", "pub ( crate )", SyntaxKind::PathType},
      {"struct S(pub(in a::b) A);", "pub ( in a :: b )", SyntaxKind::PathType},
      {"struct S(pub (A));", "pub", SyntaxKind::ParenType},
      {"struct S(pub (crate::A));", "pub", SyntaxKind::ParenType},
      {"struct S(pub (self::A, B));", "pub", SyntaxKind::TupleType},
  };
  for (const Case& c : cases) {
    auto s = round_trip(c.src, one_item);
    if (!s) continue;
    auto field = s->first_child(SyntaxKind::TupleFieldList)->first_child(SyntaxKind::TupleField);
    EXPECT_EQ(render(field->first_child(SyntaxKind::Visibility)->tokens()), c.vis) << c.src;
    // None of these fields has attributes, so child 0 is the Visibility, even when it is only
    // `pub`, and child 1 is the type.
    EXPECT_EQ(kind_name(field->children()[1].kind()), kind_name(c.ty)) << c.src;
  }
}

TEST(ParseItem, FileWithInnerAttributes) {
  Lexed lx = test::lex_ok("#![allow(x)]\n//! doc\nuse a;\n/// doc\nfn f() {}\n");
  auto file = test::whole(parse_file(lx.tokens));
  ASSERT_TRUE(file) << file.error().message();
  // `//! doc` counts as an inner attribute and belongs to the file, like `#![allow(x)]`. `/// doc`
  // is an outer one and goes inside the Fn, so only two Attr nodes appear here.
  EXPECT_EQ(child_kinds(*file), "Attr Attr Use Fn");
  // The tree must give back the lexer's tokens with their spans, so no token may be dropped, added
  // or moved.
  EXPECT_EQ(render_with_spans(file->tokens()), render_with_spans(lx.tokens));
}

TEST(ParseItem, Errors) {
  // Columns start at 1, and 0 means the whole input ran out. Inside a group the end of input is
  // the closing delimiter: `fn f(x) {}` reports column 7, the `)`. The `macro_rules!` row reports
  // column 1 because that error carries the span of the visibility, while `pub m!();` reports
  // column 5, where the cursor stands after it.
  const BadCase cases[] = {
      {"struct S { a: u8 b: u8 }", "expected `,`", 18},
      {"fn fn() {}", "expected identifier, found keyword `fn`", 4},
      {"struct _;", "expected identifier, found reserved identifier `_`", 8},
      {"fn f(x) {}", "unexpected end of input, expected `:`", 7},
      {"fn f", "unexpected end of input, expected parentheses", 0},
      {"fn f() -> {}", "expected type", 11},
      {"type T = ;", "expected type", 10},
      {"impl X", "unexpected end of input, expected curly braces", 0},
      {"use a::;", "expected `*` or `{`", 8},
      {"use a", "unexpected end of input, expected `;`", 0},
      {"const X: u8 = 1", "unexpected end of input, expected `;`", 0},
      {"const X = 1;", "expected `:`", 9},
      {"static X = 1;", "expected `:`", 10},
      {"enum E;", "expected curly braces", 7},
      {"union U(u8);", "expected curly braces", 8},
      {"struct S<T U>;", "expected `,` or `>`", 12},
      {"mod m = 1;", "expected `;` or `{`", 7},
      {"pub m!();", "expected item after visibility", 5},
      {"pub macro_rules! m {}", "macro_rules! cannot have a visibility", 1},
      {"m!()", "unexpected end of input, expected `;`", 0},
      {"m! x", "expected one of: parentheses, curly braces, square brackets", 4},
      {"123", "expected item", 1},
      {"pub(in) fn f() {}", "unexpected end of input, expected identifier", 7},
  };
  for (const BadCase& c : cases) test::expect_error(c, one_item);
}

TEST(ParseFnItem, WholeStreamIsOneFunctionWithABody) {
  // There is no dispatch on the item's kind here, so `struct S;` is reported as a missing `fn`.
  // `fn f();` is a valid item for parse_item, but this entry demands a body and stops at the `;`,
  // column 7. Whatever follows the function is refused, even a single `;`.
  const BadCase cases[] = {
      {"struct S;", "expected `fn`", 1},
      {"fn f();", "expected curly braces", 7},
      {"fn f() {} fn g() {}", "unexpected token", 11},
      {"fn f() {} ;", "unexpected token", 11},
      {"#[a] pub", "unexpected end of input, expected `fn`", 0},
      {"", "unexpected end of input, expected `fn`", 0},
  };
  for (const BadCase& c : cases) {
    Lexed lx = test::lex_ok(c.src);
    auto r = test::whole(parse_fn_item(lx.tokens));
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().message(), c.message) << c.src;
    EXPECT_EQ(test::error_column(lx, r.error()), c.column) << c.src;
  }
  Lexed lx = test::lex_ok("#[a] pub(crate) default async fn f(&self) -> u8 { 1 }");
  auto fn = test::whole(parse_fn_item(lx.tokens));
  ASSERT_TRUE(fn) << fn.error().message();
  EXPECT_EQ(child_kinds(*fn), "Attr Visibility Signature Block");
  // `default` is eaten before parse_signature opens its node, so it is a token of the Fn itself
  // and not of the Signature.
  EXPECT_TRUE(fn->has_word(Kw::Default));
}

TEST(ParseIdent, KeywordsAndRawIdentifiers) {
  struct Case {
    std::string_view src;
    std::string_view strict;  // parse_ident: the identifier, or the error
    std::string_view any;     // parse_ident_any
  };
  // `union` is a keyword only in some positions, so both readers take it as a name, and `r#fn`
  // keeps its prefix. The readers part on words such as `fn` and `match`, which only
  // parse_ident_any accepts; parse_macro_rules relies on that for a macro named `try`.
  const Case cases[] = {
      {"x", "x", "x"},
      {"r#fn", "r#fn", "r#fn"},
      {"union", "union", "union"},
      {"fn", "expected identifier, found keyword `fn`", "fn"},
      {"match", "expected identifier, found keyword `match`", "match"},
      {"Self", "expected identifier, found keyword `Self`", "Self"},
      {"\"s\"", "expected identifier", "expected ident"},
      {"", "unexpected end of input, expected identifier", "unexpected end of input, expected ident"},
  };
  for (const Case& c : cases) {
    Lexed lx = test::lex_ok(c.src);
    // Turns either outcome into text, so one comparison covers both success and error. The token
    // goes into a stream of its own because render is given a stream.
    auto show = [&](Result<const Token*> r) {
      if (!r) return r.error().message();
      TokenStream ts;
      ts.push(*r.value());
      return render(ts);
    };
    // Two states, so that what the first reader does to its parse cannot affect the second.
    ParseState st1, st2;
    Cursor a(lx.tokens, st1), b(lx.tokens, st2);
    EXPECT_EQ(show(parse_ident(a)), c.strict) << c.src;
    EXPECT_EQ(show(parse_ident_any(b)), c.any) << c.src;
  }
}

TEST(ParseItem, AtItemStart) {
  struct Case {
    std::string_view src;
    bool item;
  };
  // `pub x` counts as an item on the strength of `pub` alone, and parse_item reports what is wrong
  // later. `const`, `static`, `async` and `unsafe` can also begin an expression, so the word after
  // them decides: `const { }`, `static || 1` and `async move {}` are not items. `union` needs a
  // name after it, which `union.x` lacks. `m!()` is false although parse_item could read it with a
  // `;`, because item_kind_at leaves plain macro calls out.
  const Case cases[] = {
      {"#[a] fn f() {}", true},       {"pub x", true},           {"unsafe fn f() {}", true},
      {"unsafe { }", false},          {"const { }", false},      {"const || 1", false},      {"const X: u8 = 1;", true},
      {"async move {}", false},       {"async fn f() {}", true}, {"static || 1", false},
      {"static X: u8 = 1;", true},    {"union U {}", true},      {"union.x", false},
      {"macro_rules! m {}", true},    {"m!()", false},           {"extern \"C\" {}", true},
      {"auto trait T {}", true},      {"auto", false},           {"default fn f() {}", true},
      {"default", false},             {"x + 1", false},          {"unsafe extern \"C\" {}", true},
  };
  for (const Case& c : cases) {
    Lexed lx = test::lex_ok(c.src);
    ParseState st;
    Cursor cur(lx.tokens, st);
    EXPECT_EQ(at_item_start(cur), c.item) << c.src;
  }
}

TEST(ParseItem, NestingIsBounded) {
  std::string src;
  // Each `mod` takes one more parse_item and one more DepthGuard, so 400 levels have to pass the
  // limit. The braces are balanced, which leaves the depth as the only thing to complain about.
  for (int i = 0; i < 400; ++i) src += "mod m { ";
  for (int i = 0; i < 400; ++i) src += "} ";
  Lexed lx = test::lex_ok(src);
  auto r = test::whole(parse_file(lx.tokens));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "nesting too deep");
}

}  // namespace
}  // namespace kelvo::syntax

namespace kelvo::syntax {
namespace {

TEST(ParseItem, FragmentsOfDeclarativeMacros) {
  struct Case {
    std::string_view what;
    TokenStream ts;
    std::string_view kinds;  // of the item's child nodes
  };
  // In these sources `$(` and `)$` mark the edges of an invisible group, and `$()$` is an empty
  // one, as an inherited visibility leaves behind.
  const Case cases[] = {
      {"visibility, types and body", test::macro_made("#[a] $(pub(crate))$ fn f(x: $(u8)$) -> $(Vec<u8>)$ $({ x })$"),
       "Attr Visibility Signature Block"},
      {"inherited visibility", test::macro_made("$()$ fn f() {}"), "Visibility Signature Block"},
      {"a bound", test::macro_made("fn f<T: $(a::Clone)$>() where T: $(Copy)$ + Send {}"), "Visibility Signature Block"},
      {"an item", test::macro_made("#[a] $(pub fn f() {})$"), "Attr Visibility Signature Block"},
      {"lifetimes", test::macro_made("fn f<$('a)$: $('b)$, T: $('a)$>(x: &$('a)$ u8) -> Box<dyn Tr + $('a)$> {}"),
       "Visibility Signature Block"},
      {"patterns", test::macro_made("fn f($(x)$: $(u8)$, $((a, b))$: (u8, u8)) {}"), "Visibility Signature Block"},
      {"a receiver", test::macro_made("fn f(&$('a)$ mut self) {}"), "Visibility Signature Block"},
      {"generic arguments", test::macro_made("fn f(x: A<$(u8)$, $(1 + 2)$>) {}"), "Visibility Signature Block"},
  };
  for (const Case& c : cases) {
    auto item = test::parse_all(c.ts, one_item);
    ASSERT_TRUE(item) << c.what << ": " << item.error().message() << "\n" << render(c.ts);
    // In the row with a whole item in a group, the outer node was opened as a MacroCall and takes
    // the kind of the grouped item. That inner node is then dissolved, so its children follow the
    // outer Attr directly.
    EXPECT_EQ(kind_name(item->kind()), "Fn") << c.what;
    EXPECT_EQ(child_kinds(*item), c.kinds) << c.what;
    // The invisible delimiters must survive as tokens, although no node kind stands for them.
    EXPECT_EQ(render_with_spans(item->tokens()), render_with_spans(c.ts)) << c.what;
    // The same stream through the other entry: parse_fn_with_body has its own handling of a
    // grouped item, which could drift from that of parse_item.
    auto whole = test::whole(parse_fn_item(c.ts));
    EXPECT_TRUE(whole) << c.what << ": " << whole.error().message();
  }
  // A receiver with a grouped lifetime is still a receiver.
  auto method = test::parse_all(test::macro_made("fn f(&$('a)$ mut self, $(x)$: u8) {}"), one_item);
  ASSERT_TRUE(method);
  // at_self_param steps over a grouped lifetime as one tree and over a bare `'a` as two. Here `&`
  // is tree 0, the group 1, `mut` 2 and `self` 3; without the group `self` would be at 4.
  EXPECT_EQ(child_kinds(*method->first_child(SyntaxKind::Signature)->first_child(SyntaxKind::ParamList)), "SelfParam Param");
  // A grouped visibility is found where statements begin too.
  TokenStream stmt = test::macro_made("$(pub)$ fn f() {}");
  ParseState st;
  Cursor cur(stmt, st);
  // at_grouped_item turns the group down because it holds a visibility. at_item_start then steps
  // over it, and the `fn` at tree 1 settles the answer.
  EXPECT_TRUE(at_item_start(cur));
  // A grouped tuple-field type is not a visibility.
  TokenStream field = test::macro_made("struct S($(u8)$);");
  // The group is neither empty nor led by `pub`, so the visibility stays without tokens and the
  // group is left for parse_type.
  EXPECT_TRUE(test::parse_all(field, one_item));
}

// Generic arguments in invisible groups are tried as a type, then as an expression:
// nested, the alternatives multiply (each level below doubles the time). A parse
// takes a bounded number of steps per token, so this is refused instead of running
// for ages (found by the fuzzer).
TEST(ParseItem, NestedAlternativesAreBounded) {
  TokenStream ts;
  // Tokens made by hand need spans too; counting up from 1 gives each its own.
  SpanId span = 1;
  int open = 0;
  auto group = [&] {
    ts.open(Delim::None, span++);
    ++open;
  };
  ts.ident("impl", span++);
  ts.ident("impl", span++);
  // A round opens 4 groups and adds 6 other tokens, so 40 rounds make 160 nested groups in a
  // stream of only 563 tokens.
  for (int i = 0; i < 40; ++i) {  // «x < «* < ««x <
    group();
    ts.ident("x", span++);
    ts.punct('<', Spacing::Alone, span++);
    group();
    ts.punct('*', Spacing::Alone, span++);
    ts.punct('<', Spacing::Alone, span++);
    group();
    group();
    ts.ident("x", span++);
    ts.punct('<', Spacing::Alone, span++);
  }
  ts.ident("x", span++);
  // Closes as many groups as were opened, so the stream is balanced and the error can only come
  // from the parse.
  for (; open > 0; --open) ts.close(span++);
  auto r = test::whole(parse_file(ts));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "nesting too deep");
}

// An item inside invisible groups nested far deeper than the parser goes: the look-ahead for
// an item in a group runs at every level, so it must stop where the parse stops, in stack and
// in time.
TEST(ParseItem, ItemsDeepInInvisibleGroupsAreRefusedNotChased) {
  // Far beyond what recursion could survive, so following the groups by recursive calls would
  // exhaust the stack before any error was made.
  constexpr int kDepth = 200'000;
  TokenStream ts;
  SpanId span = 1;
  ts.ident("fn", span++);
  ts.ident("f", span++);
  ts.open(Delim::Paren, span++);
  ts.close(span++);
  ts.open(Delim::Brace, span++);
  // The groups start inside the body of `f`, where a statement may begin, so the look-ahead for
  // items meets them there. At its bound it answers true, which sends the parse in to report the
  // depth itself.
  for (int i = 0; i < kDepth; ++i) ts.open(Delim::None, span++);
  for (const char* w : {"fn", "g"}) ts.ident(w, span++);
  ts.open(Delim::Paren, span++);
  ts.close(span++);
  ts.open(Delim::Brace, span++);
  ts.close(span++);
  // One more than the groups: the last one closes the body of `f`.
  for (int i = 0; i < kDepth + 1; ++i) ts.close(span++);
  auto r = test::whole(parse_file(ts));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "nesting too deep");
}

// A loop that looks at the input without ever consuming a token: the cursor gives up after a
// bounded number of looks (consuming starts the count again), every cursor of the parse is
// then at its end and every guard fails, and the parse's result is an internal error.
TEST(ParseItem, AParserThatConsumesNothingStops) {
  TokenStream ts = test::lex_ok("fn f() {}").tokens;
  ParseState st;
  Cursor cur(ts, st);
  // Exactly as many looks as are allowed, all at the same token. The bump after this loop starts
  // the count again, so the next loop gets the full number once more and the parse is still not
  // stuck.
  for (std::size_t i = 0; i < ParseState::kMaxIdleSteps; ++i) ASSERT_TRUE(cur.at(Kw::Fn));
  (void)cur.bump();
  for (std::size_t i = 0; i < ParseState::kMaxIdleSteps; ++i) ASSERT_TRUE(cur.at_ident());
  EXPECT_FALSE(st.stuck);
  std::size_t looks = 0;
  while (!cur.eof()) {
    (void)cur.at_ident();
    ++looks;
  }
  EXPECT_TRUE(st.stuck);
  // The allowance is used up, so the very next look trips it. That may be the eof() of the loop or
  // the first at_ident(), hence 0 or 1.
  EXPECT_LE(looks, 1u);
  // The token here is still `f`, an identifier; a stuck parse hides it so that loops waiting for
  // the end do stop.
  EXPECT_FALSE(cur.at_ident());
  // A copied cursor shares the ParseState, so it is at its end as well.
  Cursor inner = cur;
  EXPECT_TRUE(inner.eof());
  DepthGuard guard(cur);
  EXPECT_FALSE(guard.ok());
  EXPECT_EQ(DepthGuard::too_deep(cur).message(), "internal error: the parser seems stuck");
  // A successful result goes in and an error must come out. A stuck cursor looks like the end of
  // input, so a loop such as the one in parse_items_until_end would end normally, and without this
  // step a partial tree would pass for a complete one.
  auto r = st.finish(Result<int>(1));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "internal error: the parser seems stuck");
}

}  // namespace
}  // namespace kelvo::syntax
