#include <gtest/gtest.h>

#include "platform/lex/compile_error.hpp"
#include "platform/lex/render.hpp"
#include "platform/lex/token_test_support.hpp"

namespace kelvo {
namespace {

TEST(TokenStream, GroupsKnowTheirPartners) {
  TokenStream ts;
  ts.ident("a", 1);
  ts.open(Delim::Paren, 2);
  ts.ident("b", 3);
  ts.close(4);
  ts.punct('!', Spacing::Alone, 5);
  EXPECT_EQ(tree_count(ts), 3u);
  EXPECT_EQ(ts.tree_end(1), 4u);
  EXPECT_TRUE(ts.balanced());
  TokenStream copy;
  copy.open(Delim::Brace, 9);
  copy.append(ts);
  copy.close(10);
  EXPECT_EQ(render(copy), "{ a ( b ) ! }");
  EXPECT_EQ(copy.tree_end(2), 5u);
}

TEST(CompileError, EachMessageGetsItsOwnCallWithStartAndEndSpans) {
  Error e("first", 3, 4);
  e.combine(Error("say \"hi\"", 7));
  EXPECT_EQ(render_with_spans(to_compile_error(e)),
            ":@3:@3 core@3 :@3:@3 compile_error@3 !@3 {@4 \"first\"@4 } "
            ":@7:@7 core@7 :@7:@7 compile_error@7 !@7 {@7 \"say \\\"hi\\\"\"@7 }");
  // The first `:` of each pair is joint, the second alone; `!` is alone.
  TokenStream ts = to_compile_error(Error("m", 1));
  EXPECT_EQ(ts[0].spacing(), Spacing::Joint);
  EXPECT_EQ(ts[1].spacing(), Spacing::Alone);
  EXPECT_EQ(ts[6].spacing(), Spacing::Alone);
}

TEST(StringLiteral, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(escape_string_contents("a\"b\\c\nd\x01\xc3\xa9"), "a\\\"b\\\\c\\nd\\x01\xc3\xa9");
}

}  // namespace
}  // namespace kelvo
