#include "src/expand/maybe_item_fn.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lex/render.hpp"
#include "platform/syntax/parser.hpp"
#include "src/attr/args_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

using testing::describe;
using testing::toks;

std::string render_all(const syntax::SyntaxTree& tree, const std::vector<syntax::NodeId>& nodes) {
  TokenStream out;
  for (syntax::NodeId n : nodes) tree.print(n, out);
  return render(out);
}

std::string render_body(const MaybeItemFn& f) {
  TokenStream out;
  out.append_range(f.tree->stream(), f.body.begin, f.body.end);
  return render(out);
}

// The model in one line: outer | inner | visibility | signature | braces | body.
std::string describe_model(const TokenStream& ts, const MaybeItemFn& f) {
  MaybeItemFnView v = f.as_ref();
  return render_all(*f.tree, f.outer_attributes) + " | " + render_all(*f.tree, f.inner_attributes) + " | " +
         (v.visibility ? render(v.visibility->tokens()) : std::string()) + " | " + render(v.signature.tokens()) + " | " +
         testing::where(ts, f.brace.open) + testing::where(ts, f.brace.close) + " | " + render_body(f);
}

MaybeItemFn model_of(const syntax::SyntaxTree& tree) { return MaybeItemFn::from_fn(syntax::FnView{{&tree, tree.root()}}); }

std::string loose(std::string_view text) {
  TokenStream ts = toks(text);
  Result<syntax::SyntaxTree> r = syntax::read_fn_item_loosely(ts);
  return r ? describe_model(ts, model_of(*r)) : describe(ts, r.error());
}

std::string converted(std::string_view text) {
  TokenStream ts = toks(text);
  Result<syntax::SyntaxTree> fn = syntax::parse_fn_item(ts);
  return fn ? describe_model(ts, model_of(*fn)) : describe(ts, fn.error());
}

TEST(MaybeItemFn, LooseRead) {
  const testing::Case cases[] = {
      {"fn f() {}", " |  |  | fn f ( ) | {} | "},
      {"fn f() { let x = ; }", " |  |  | fn f ( ) | {} | let x = ;"},
      {"#[inline] pub async unsafe extern \"C\" fn f<T>(x: T) -> T where T: Copy { x }",
       "# [ inline ] |  | pub | async unsafe extern \"C\" fn f < T > ( x : T ) -> T where T : Copy | {} | x"},
      {"pub(crate) fn f() #![allow(x)] { y }", " | #! [ allow ( x ) ] | pub ( crate ) | fn f ( ) | {} | y"},
      {"fn f<T>() where {}", " |  |  | fn f < T > ( ) where | {} | "},
      // Inner attributes written inside the braces stay in the body.
      {"fn f() { #![allow(unreachable_code)] g() }",
       " |  |  | fn f ( ) | {} | #! [ allow ( unreachable_code ) ] g ( )"},
      {"fn f();", "expected curly braces @ ;"},
      {"fn f()", "unexpected end of input, expected curly braces @ cs"},
      {"fn f() {} x", "unexpected token @ x"},
      {"fn f() #[a] {}", "expected curly braces @ #"},
  };
  testing::expect_table(cases, loose);
}

TEST(MaybeItemFn, LooseReadRefusesWhatIsNotAFunction) {
  for (const char* input : {"struct S;", "impl S {}", "|x| x", ""}) {
    TokenStream ts = toks(input);
    EXPECT_FALSE(syntax::read_fn_item_loosely(ts).ok()) << input;
  }
}

TEST(MaybeItemFn, BodyAndBracesKeepTheirSpans) {
  TokenStream ts = toks("fn f() { a(b) }");  // fn1 f2 (3 )4 {5 a6 (7 b8 )9 }10
  Result<syntax::SyntaxTree> loose = syntax::read_fn_item_loosely(ts);
  Result<syntax::SyntaxTree> fn = syntax::parse_fn_item(ts);
  ASSERT_TRUE(loose.ok() && fn.ok());
  for (bool complete : {false, true}) {
    const MaybeItemFn f = model_of(complete ? *fn : *loose);
    TokenStream body;
    body.append_range(ts, f.body.begin, f.body.end);
    EXPECT_EQ(render_with_spans(body), "a@6 (@7 b@8 )") << complete;
    EXPECT_EQ(f.brace.open, 5u);
    EXPECT_EQ(f.brace.group(), 5u);
    EXPECT_EQ(f.brace.close, 10u);
  }
}

// The loose read is one tree: the function's parts as the complete parse makes them, and the
// body one raw Block flagged as holding an error, which the verifier accepts.
TEST(MaybeItemFn, LooseReadIsOneTreeWithARawBody) {
  for (const char* input : {"#[a] pub fn f(x: u8) #![b] { let x = ; }", "fn f() { (a) b c }"}) {
    TokenStream ts = toks(input);
    Result<syntax::SyntaxTree> tree = syntax::read_fn_item_loosely(ts);
    ASSERT_TRUE(tree.ok()) << input;
    EXPECT_EQ(tree->verify(syntax::kMaxTreeHeight, true), "") << input;
    const syntax::FnView fn{{&*tree, tree->root()}};
    auto body = fn.body();
    ASSERT_TRUE(body) << input;
    EXPECT_TRUE(tree->has_error(body->id)) << input;
    EXPECT_FALSE(tree->has_error(fn.id)) << input;
    EXPECT_TRUE(body->children().empty()) << input;
  }
  // A complete parse holds no error.
  TokenStream ts = toks("fn f() { g() }");
  Result<syntax::SyntaxTree> tree = syntax::parse_fn_item(ts);
  ASSERT_TRUE(tree.ok());
  for (std::uint32_t i = 0; i < tree->size(); ++i) EXPECT_FALSE(tree->has_error(syntax::NodeId{i})) << i;
}

TEST(MaybeItemFn, ConversionSplitsAttributesByStyle) {
  const testing::Case cases[] = {
      {"fn f() { #![allow(unreachable_code)] g() }",
       " | #! [ allow ( unreachable_code ) ] |  | fn f ( ) | {} | g ( )"},
      {"#[a] #[b] pub fn f() { #![c] #![d] let x = 1; x }",
       "# [ a ] # [ b ] | #! [ c ] #! [ d ] | pub | fn f ( ) | {} | let x = 1 ; x"},
      {"fn f() {}", " |  |  | fn f ( ) | {} | "},
      {"fn f<T>() where T: Copy, {}", " |  |  | fn f < T > ( ) where T : Copy , | {} | "},
      {"fn f<T>() where {}", " |  |  | fn f < T > ( ) where | {} | "},
  };
  testing::expect_table(cases, converted);
}

TEST(MaybeItemFn, ViewRefersToTheModelAndItsTree) {
  TokenStream ts = toks("#[a] fn f() #![b] { x }");
  Result<syntax::SyntaxTree> tree = syntax::read_fn_item_loosely(ts);
  ASSERT_TRUE(tree.ok());
  const MaybeItemFn f = model_of(*tree);
  MaybeItemFnView v = f.as_ref();
  EXPECT_EQ(f.tree, &*tree);
  EXPECT_EQ(&v.outer_attributes, &f.outer_attributes);
  EXPECT_EQ(&v.inner_attributes, &f.inner_attributes);
  EXPECT_EQ(&v.tree, &*tree);
  EXPECT_FALSE(v.visibility);
  EXPECT_EQ(v.signature.tree, &*tree);
  EXPECT_EQ(v.signature.id, f.signature);
  EXPECT_EQ(&v.brace, &f.brace);
  EXPECT_EQ(v.body.begin, f.body.begin);
  EXPECT_EQ(v.body.end, f.body.end);
}

}  // namespace
}  // namespace kelvo
