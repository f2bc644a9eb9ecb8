#include "platform/lex/input_ref.hpp"

#include <gtest/gtest.h>

#include "platform/lex/render.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

// Arguments `x` and item `a (b c) d`, spans as the decoder numbers them: index + 1.
struct Call {
  TokenStream args;
  TokenStream item;
};
Call call() {
  Call c;
  c.args.ident("x", 1);
  c.item.ident("a", 2);
  c.item.open(Delim::Paren, 3);
  c.item.ident("b", 4);
  c.item.ident("c", 5);
  c.item.close(6);
  c.item.ident("d", 7);
  mark_call_input(c.args, c.item);
  return c;
}

TEST(InputRef, OnlyTheMarkedInputGivesReferences) {
  Call c = call();
  const struct {
    const char* what;
    void (*build)(Call& c, TokenStream& out);
    const char* out;
  } cases[] = {
      {"one reference per tree, over both streams",
       [](Call& c, TokenStream& out) {
         out.append(c.args);
         out.append(c.item);
       },
       "⟪input 0⟫@1 ⟪input 1⟫@2 ⟪input 2⟫@3 ⟪input 6⟫@7"},
      {"a cut range: its whole trees as references, the cut delimiter as itself",
       [](Call& c, TokenStream& out) {
         out.open(Delim::Brace, kCallSite);
         out.append_cut(c.item, 2, 6);
       },
       "{@cs ⟪input 3⟫@4 ⟪input 4⟫@5 } ⟪input 6⟫@7"},
      {"a copy is not the input",
       [](Call& c, TokenStream& out) { out.append(TokenStream(c.item)); },
       "a@2 (@3 b@4 c@5 ) d@7"},
      {"nor is the input once it changes",
       [](Call& c, TokenStream& out) {
         c.args.ident("y", 9);
         out.append(c.args);
       },
       "x@1 y@9"},
  };
  for (const auto& k : cases) {
    Call fresh = call();
    TokenStream out;
    k.build(fresh, out);
    EXPECT_EQ(render_with_spans(out), k.out) << k.what;
  }
  TokenStream out;
  out.append(c.item);
  Result<TokenStream> resolved = resolve_refs(out, c.args, c.item);
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(render_with_spans(*resolved), "a@2 (@3 b@4 c@5 ) d@7");
  EXPECT_EQ((*resolved)[1].partner(), 3u);
}

}  // namespace
}  // namespace kelvo
