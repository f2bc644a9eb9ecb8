#include "platform/syntax/tree.hpp"

#include <gtest/gtest.h>

#include "platform/syntax/parse_test_support.hpp"
#include "platform/syntax/parser.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::syntax {
namespace {

using K = SyntaxKind;

// Builds by hand, as the parser does, over a lexed snippet: `pos` is the next input token.
struct Build {
  explicit Build(const TokenStream& ts) : b(ts) {}
  TreeBuilder b;
  std::size_t pos = 0;

  // A node of `kind` over the next `n` tokens.
  NodeId leaf(K kind, std::size_t n = 1) {
    auto m = b.start(pos);
    pos += n;
    return b.complete(m, kind, pos);
  }
  NodeId done(TreeBuilder::Marker m, K kind) { return b.complete(m, kind, pos); }
};

std::string kinds(const SyntaxTree& t, const std::vector<NodeId>& ids) {
  std::string out;
  for (NodeId n : ids) out += (out.empty() ? "" : " ") + std::string(kind_name(t.kind(n)));
  return out;
}

// `a + b * c` the way precedence climbing meets it: each operator wraps the node before it.
SyntaxTree sum_of_product(const TokenStream& ts) {
  Build x(ts);
  NodeId a = x.leaf(K::PathExpr);
  auto sum = x.b.precede(a);
  ++x.pos;  // +
  NodeId b = x.leaf(K::PathExpr);
  auto product = x.b.precede(b);
  ++x.pos;  // *
  x.leaf(K::PathExpr);
  x.done(product, K::BinExpr);
  x.done(sum, K::BinExpr);
  return std::move(x.b).finish();
}

TEST(SyntaxTree, PrecedeWrapsACompletedNodeWithoutMovingIt) {
  Lexed lx = test::lex_ok("a + b * c");
  SyntaxTree t = sum_of_product(lx.tokens);
  EXPECT_EQ(t.verify(kMaxTreeHeight, true), "");
  NodeId root = t.root();
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t[root].height, 3);
  EXPECT_EQ(kinds(t, t.children(root)), "PathExpr BinExpr");
  NodeId product = t.children(root)[1];
  EXPECT_EQ(kinds(t, t.children(product)), "PathExpr PathExpr");
  EXPECT_EQ(t[product].first_token, 2u);
  EXPECT_EQ(render_with_spans(t.tokens(root)), render_with_spans(lx.tokens));
  EXPECT_EQ(render(t.tokens(product)), "b * c");
  EXPECT_EQ(t.child(root, K::BinExpr), product);
  EXPECT_FALSE(t.child(product, K::BinExpr));
  EXPECT_EQ(t.span(product), lx.tokens[2].span);
}

TEST(SyntaxTree, RollbackCutsOffWhatAFailedAlternativeBuilt) {
  Lexed lx = test::lex_ok("f(x) ;");
  Build x(lx.tokens);
  auto stmt = x.b.start(0);
  auto before = x.b.checkpoint();
  x.leaf(K::PathExpr);
  x.leaf(K::ArgList, 3);  // say this alternative then fails
  x.b.rollback(before);
  x.pos = 0;
  NodeId callee = x.leaf(K::PathExpr);
  auto call = x.b.precede(callee);
  x.leaf(K::ArgList, 3);
  x.done(call, K::CallExpr);
  ++x.pos;  // ;
  x.done(stmt, K::ExprStmt);
  SyntaxTree t = std::move(x.b).finish();
  EXPECT_EQ(t.verify(kMaxTreeHeight, true), "");
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(kinds(t, t.children(t.root())), "CallExpr");
  EXPECT_EQ(render(t.tokens(t.root())), "f ( x ) ;");
}

// The tokens directly in a node are those its children leave; an empty node is a place.
TEST(SyntaxTree, WordsAreFoundAmongTheNodesOwnTokensOnly) {
  Lexed lx = test::lex_ok("async fn async ( )");
  Build x(lx.tokens);
  auto sig = x.b.start(0);
  x.leaf(K::Visibility, 0);
  x.pos = 2;
  x.leaf(K::Name);  // a raw `async` would be a name; the test only needs a child covering it
  x.leaf(K::ParamList, 2);
  x.done(sig, K::Signature);
  SyntaxTree t = std::move(x.b).finish();
  EXPECT_EQ(t.verify(kMaxTreeHeight, true), "");
  EXPECT_EQ(t.word(t.root(), Kw::Async), 0u);
  EXPECT_EQ(t.word(t.root(), Kw::Fn), 1u);
  EXPECT_FALSE(t.word(t.root(), Kw::Move));
  NodeId vis = t.children(t.root())[0];
  EXPECT_EQ(t[vis].first_token, t[vis].token_end);
  EXPECT_EQ(t.span(vis), kCallSite);
}

TEST(SyntaxTree, EditsApplyWhilePrinting) {
  Lexed lx = test::lex_ok("f(Self, x)");
  TokenStream with_type;
  with_type.ident("Point", 9);
  TokenStream two;
  two.ident("y", 3);
  two.punct(',', Spacing::Alone, 3);
  two.ident("z", 3);
  struct Case {
    std::vector<TokenEdit> edits;
    const char* printed;
  };
  const std::vector<Case> cases = {
      {{}, "f ( Self , x )"},
      {{{2, 3, with_type}}, "f ( Point , x )"},                    // one token inside a group
      {{{2, 3, with_type}, {4, 5, two}}, "f ( Point , y , z )"},   // two, in order
      {{{1, 6, with_type}}, "f Point"},                          // a whole group
      {{{1, 6, with_type}, {2, 3, two}}, "f Point"},             // an edit inside an earlier one is covered
      {{{5, 5, two}}, "f ( Self , x y , z )"},                     // an insertion
  };
  Build x(lx.tokens);
  x.leaf(K::CallExpr, lx.tokens.size());
  SyntaxTree call = std::move(x.b).finish();
  for (const Case& c : cases) {
    TokenStream out;
    call.print(call.root(), out, c.edits);
    EXPECT_EQ(render(out), c.printed);
    EXPECT_TRUE(out.balanced());
    // The partner offsets of the printed stream are its own: each group skips as one tree.
    EXPECT_EQ(out.tree_end(1), out.size()) << c.printed;
  }
}

TEST(SyntaxTree, StructuralEqualityComparesKindsShapesAndTokensNotSpans) {
  Lexed one = test::lex_ok("a + b * c");
  Lexed moved = test::lex_ok("  a +  b *   c");
  Lexed other_op = test::lex_ok("a + b - c");
  SyntaxTree t = sum_of_product(one.tokens);
  EXPECT_TRUE(structurally_equal(t, t.root(), sum_of_product(moved.tokens), t.root()));
  SyntaxTree op = sum_of_product(other_op.tokens);
  EXPECT_FALSE(structurally_equal(t, t.root(), op, op.root()));
  // The same tokens cut into other nodes: `(a + b) * c` written without its parentheses.
  Build x(one.tokens);
  NodeId a = x.leaf(K::PathExpr);
  auto product = x.b.precede(a);
  auto sum = x.b.precede(a);
  x.pos = 2;
  x.leaf(K::PathExpr);
  x.done(sum, K::BinExpr);
  x.pos = 4;
  x.leaf(K::PathExpr);
  x.done(product, K::BinExpr);
  SyntaxTree left = std::move(x.b).finish();
  EXPECT_EQ(left.verify(kMaxTreeHeight, true), "");
  EXPECT_FALSE(structurally_equal(t, t.root(), left, left.root()));
  // Subtrees of one tree against another's.
  EXPECT_TRUE(structurally_equal(t, t.children(t.root())[0], left, left.children(left.children(left.root())[0])[0]));
}

TEST(SyntaxTree, CopyOfASubtreeStandsAlone) {
  Lexed lx = test::lex_ok("a + b * c");
  SyntaxTree t = sum_of_product(lx.tokens);
  NodeId product = t.children(t.root())[1];
  SyntaxTree c = t.copy(product);
  EXPECT_EQ(c.verify(kMaxTreeHeight, false), "");
  EXPECT_EQ(c.size(), 3u);
  EXPECT_TRUE(structurally_equal(t, product, c, c.root()));
  EXPECT_EQ(render_with_spans(c.tokens(c.root())), render_with_spans(t.tokens(product)));

  // Several subtrees side by side, in the order asked: each root follows the subtrees before it.
  NodeId a = t.children(t.root())[0];
  SyntaxTree both = t.copy(std::vector<NodeId>{product, a});
  ASSERT_EQ(both.size(), 4u);
  EXPECT_TRUE(structurally_equal(t, product, both, NodeId{2}));
  EXPECT_TRUE(structurally_equal(t, a, both, NodeId{3}));
  EXPECT_EQ(render(both.tokens(NodeId{3})), "a");
}

// Far deeper than the parser lets through: printing, comparing and copying are loops, and
// the verifier says the tree is too high instead of crashing.
TEST(SyntaxTree, DepthCostsNoStack) {
  constexpr std::size_t kDepth = 60'000;
  TokenStream ts;
  for (std::size_t i = 0; i < kDepth; ++i) ts.open(Delim::Paren, static_cast<SpanId>(i + 1));
  ts.ident("x", 1);
  for (std::size_t i = 0; i < kDepth; ++i) ts.close(1);
  TreeBuilder b(ts);
  std::vector<TreeBuilder::Marker> open;
  for (std::size_t i = 0; i < kDepth; ++i) open.push_back(b.start(i));
  NodeId inner = b.complete(b.start(kDepth), K::PathExpr, kDepth + 1);
  for (std::size_t i = kDepth; i-- > 0;) inner = b.complete(open[i], K::ParenExpr, 2 * kDepth + 1 - i);
  SyntaxTree t = std::move(b).finish();
  EXPECT_EQ(t[t.root()].height, kDepth + 1);
  EXPECT_EQ(t.verify(kDepth + 1, true), "");
  EXPECT_EQ(t.verify(kMaxTreeHeight, true), "node 4096: too high");
  EXPECT_EQ(t.tokens(t.root()).size(), ts.size());
  EXPECT_TRUE(structurally_equal(t, t.root(), t.copy(t.root()), NodeId{static_cast<std::uint32_t>(t.size() - 1)}));
}

// Each broken invariant, made with the builder as a faulty parser would make it.
TEST(SyntaxTree, VerifierNamesTheBrokenInvariant) {
  Lexed lx = test::lex_ok("f ( x ) y");
  struct Case {
    const char* what;
    void (*build)(TreeBuilder&);
    bool whole;
    const char* message;
  };
  const Case cases[] = {
      {"a child past its parent's end",
       [](TreeBuilder& b) {
         auto p = b.start(0);
         b.complete(b.start(0), K::PathExpr, 5);
         b.complete(p, K::CallExpr, 4);
       },
       false, "node 1: child tokens out of order"},
      {"children out of order",
       [](TreeBuilder& b) {
         auto p = b.start(0);
         b.complete(b.start(4), K::PathExpr, 5);
         b.complete(b.start(0), K::PathExpr, 1);
         b.complete(p, K::CallExpr, 5);
       },
       false, "node 2: child tokens out of order"},
      {"a range ending inside a group",
       [](TreeBuilder& b) { b.complete(b.start(0), K::PathExpr, 3); }, false, "node 0: token range cuts a group"},
      {"a range starting at a close",
       [](TreeBuilder& b) { b.complete(b.start(3), K::PathExpr, 5); }, false, "node 0: token range cuts a group"},
      {"a range past the stream",
       [](TreeBuilder& b) { b.complete(b.start(4), K::PathExpr, 6); }, false, "node 0: token range out of the stream"},
      {"two roots",
       [](TreeBuilder& b) {
         b.complete(b.start(0), K::PathExpr, 1);
         b.complete(b.start(4), K::PathExpr, 5);
       },
       false, "the last node is not the root of every other"},
      {"a root short of the input",
       [](TreeBuilder& b) { b.complete(b.start(0), K::PathExpr, 4); }, true, "the root does not cover the input"},
  };
  for (const Case& c : cases) {
    TreeBuilder b(lx.tokens);
    c.build(b);
    EXPECT_EQ(b.tree().verify(kMaxTreeHeight, c.whole), c.message) << c.what;
  }
}

}  // namespace
}  // namespace kelvo::syntax
