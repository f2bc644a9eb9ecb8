/*
 * Exercises both ways of building the function model, the loose read and the conversion from a
 * complete parse, by flattening each result to one line of text. The helpers return either that
 * line or the described error, so one table can hold accepted and refused input. The remaining
 * tests pin what the text can't show: the spans of body and braces, and that a view refers to the
 * model's own members.
 */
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

// An empty node list renders as an empty string, which leaves a blank column in the described
// model.
std::string render_all(const syntax::SyntaxTree& tree, const std::vector<syntax::NodeId>& nodes) {
  TokenStream out;
  for (syntax::NodeId n : nodes) tree.print(n, out);
  return render(out);
}

// The model in one line: outer | inner | visibility | signature | braces | body.
std::string describe_model(const TokenStream& ts, const MaybeItemFn& f) {
  MaybeItemFnView v = f.as_ref();
  // The braces column is looked up by span in `ts`, so `{}` there means both recorded spans lead
  // back to the written braces.
  return render_all(f.tree, f.outer_attributes) + " | " + render_all(f.tree, f.inner_attributes) + " | " +
         (v.visibility ? render(v.visibility->tokens()) : std::string()) + " | " + render(v.signature.tokens()) + " | " +
         testing::where(ts, f.brace.open) + testing::where(ts, f.brace.close) + " | " + render(f.body);
}

std::string loose(std::string_view text) {
  TokenStream ts = toks(text);
  Result<MaybeItemFn> r = MaybeItemFn::parse(ts);
  return r ? describe_model(ts, *r) : describe(ts, r.error());
}

// Conversion starts only after a complete parse succeeds; otherwise the parse error is described
// instead.
std::string converted(std::string_view text) {
  TokenStream ts = toks(text);
  Result<syntax::SyntaxTree> fn = syntax::parse_fn_item(ts);
  return fn ? describe_model(ts, MaybeItemFn::from_fn(syntax::FnView{{&*fn, fn->root()}})) : describe(ts, fn.error());
}

TEST(MaybeItemFn, LooseRead) {
  // `let x = ;` is accepted because nothing inside the braces is examined. An inner attribute
  // between the signature and the brace goes into its own column, while `#[a]` in that place is
  // not an inner attribute, so the brace check fails at its `#`. Tokens after the body are refused
  // as well.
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

// Each input fails at the signature, before a body is looked for; only the refusal is asserted,
// not its message.
TEST(MaybeItemFn, LooseReadRefusesWhatIsNotAFunction) {
  for (const char* input : {"struct S;", "impl S {}", "|x| x", ""}) {
    TokenStream ts = toks(input);
    EXPECT_FALSE(MaybeItemFn::parse(ts).ok()) << input;
  }
}

TEST(MaybeItemFn, BodyAndBracesKeepTheirSpans) {
  TokenStream ts = toks("fn f() { a(b) }");  // fn1 f2 (3 )4 {5 a6 (7 b8 )9 }10
  Result<MaybeItemFn> loose = MaybeItemFn::parse(ts);
  // Both reads use the same stream, so one set of expected spans serves the two models.
  Result<syntax::SyntaxTree> fn = syntax::parse_fn_item(ts);
  ASSERT_TRUE(loose.ok() && fn.ok());
  for (bool complete : {false, true}) {
    const MaybeItemFn f = complete ? MaybeItemFn::from_fn(syntax::FnView{{&*fn, fn->root()}}) : *loose;
    EXPECT_EQ(render_with_spans(f.body), "a@6 (@7 b@8 )") << complete;
    EXPECT_EQ(f.brace.open, 5u);
    EXPECT_EQ(f.brace.group(), 5u);
    EXPECT_EQ(f.brace.close, 10u);
    // The printed form gives no span for a closing delimiter, so the `)` is checked directly: it
    // is the fourth token of `a ( b )`.
    EXPECT_EQ(f.body[3].span, 9u);
  }
}

TEST(MaybeItemFn, ConversionSplitsAttributesByStyle) {
  // Unlike in the loose read, inner attributes written inside the braces leave the body and join
  // the inner list, so `#![c] #![d]` precede nothing in the body column. The trailing comma and
  // the `where` without predicates survive in the signature node.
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

// Addresses are compared rather than contents, so a view that copied a member would fail here.
TEST(MaybeItemFn, ViewRefersToTheModel) {
  TokenStream ts = toks("#[a] fn f() #![b] { x }");
  Result<MaybeItemFn> f = MaybeItemFn::parse(ts);
  ASSERT_TRUE(f.ok());
  MaybeItemFnView v = f->as_ref();
  EXPECT_EQ(&v.outer_attributes, &f->outer_attributes);
  EXPECT_EQ(&v.inner_attributes, &f->inner_attributes);
  EXPECT_EQ(&v.tree, &f->tree);
  EXPECT_FALSE(v.visibility);
  EXPECT_EQ(v.signature.tree, &f->tree);
  EXPECT_EQ(v.signature.id, f->signature);
  EXPECT_EQ(&v.brace, &f->brace);
  EXPECT_EQ(&v.body, &f->body);
}

}  // namespace
}  // namespace kelvo
