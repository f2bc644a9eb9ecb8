/*
 * Checks that structural equality ignores spans but not kinds, tokens or child counts, and that a
 * copied node shares nothing with its original. Trees mostly come from parsed expression text;
 * respan or a cleared child list then alters one of them, and a comparison shows how far the
 * change reached.
 */
#include "platform/syntax/node.hpp"

#include <gtest/gtest.h>

#include "platform/lex/token_test_support.hpp"
#include "platform/syntax/parse_expr_test_support.hpp"

namespace kelvo::syntax {
namespace {

using expr_test::parse_expr_text;

void respan(Node& n, SpanId span) {
  for (Element& c : n.children) {
    if (c.is_node())
      respan(c.node(), span);
    else
      c.token().span = span;
  }
}

Node parsed(const char* text) {
  auto r = parse_expr_text(text);
  EXPECT_TRUE(r.ok()) << text;
  // A failed parse is recorded above and yields an empty node, so the test goes on without taking
  // a value from an error.
  return r.ok() ? std::move(r).value() : Node();
}

TEST(Node, StructuralEqualityIgnoresOnlySpans) {
  Node a = parsed("f(a + b, x.0)");
  Node moved = a;
  respan(moved, 7);
  EXPECT_TRUE(structurally_equal(a, moved));

  const std::vector<std::pair<const char*, const char*>> different = {
      {"a + b", "a - b"},     // another operator
      {"a + b", "a + c"},     // another identifier
      {"r#a", "a"},           // raw or not
      {"a - -b", "a --b"},    // spacing of punctuation
      {"f(a)", "f(a,)"},      // another child count
      {"(a)", "(a,)"},        // another kind
      {"\"x\"", "r\"x\""},    // another literal text
  };
  for (const auto& [x, y] : different) EXPECT_FALSE(structurally_equal(parsed(x), parsed(y))) << x << " vs " << y;

  // Built by hand with the same single token in each, so only `kind` can make them unequal.
  Node path(SyntaxKind::PathExpr), lit(SyntaxKind::LiteralExpr);
  path.add(Token::ident("a", 1));
  lit.add(Token::ident("a", 1));
  EXPECT_FALSE(structurally_equal(path, lit));
}

TEST(Node, CopiesAreDeep) {
  Node original = parsed("a.f(|x| x + 1)[0]");
  std::string before = render_with_spans(original.tokens());
  Node copy = original;
  Node assigned;
  assigned = original;
  EXPECT_EQ(render_with_spans(copy.tokens()), before);
  respan(copy, 5);
  assigned.children.clear();
  EXPECT_EQ(render_with_spans(original.tokens()), before);
  // Still equal although every span in `copy` is now 5.
  EXPECT_TRUE(structurally_equal(copy, original));
}

}  // namespace
}  // namespace kelvo::syntax
