#include "platform/syntax/walker.hpp"

#include <gtest/gtest.h>

#include "platform/syntax/parse_expr_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::syntax {
namespace {

using expr_test::lex;

Result<SyntaxTree> parse_expr_tree(const TokenStream& ts) {
  return test::parse_tree(ts, [](Cursor& c) { return parse_expr(c); });
}
Result<SyntaxTree> parse_type_tree(const TokenStream& ts) {
  return test::parse_tree(ts, [](Cursor& c) { return parse_type(c); });
}

// Records what the hooks see; `below_types` says whether the descent enters types.
struct Recorder : Rewriter {
  Walk below_types = Walk::Skip;
  std::string idents;
  std::string types;
  Walk visit_type(NodeView type, std::optional<TokenStream>&) override {
    types += (types.empty() ? "" : " | ") + render(type.tokens());
    return below_types;
  }
  std::optional<Token> visit_ident(const Token& ident) override {
    idents += (idents.empty() ? "" : " ") + render_token(ident);
    return std::nullopt;
  }
};

struct ReachCase {
  const char* input;
  Walk below_types;
  const char* idents;
  const char* types;
};

TEST(Walker, Reach) {
  const std::vector<ReachCase> cases = {
      {"self.a.f::<Vec<T>>(x as Self)", Walk::Skip, "self a f x", "Vec < T > | Self"},
      {"self.a.f::<Vec<T>>(x as Self)", Walk::Continue, "self a f Vec T x Self", "Vec < T > | T | Self"},
      // Macro bodies and attributes are never entered; the macro's path is.
      {"m!(a, self) + b", Walk::Skip, "m b", ""},
      {"#[attr(q)] x", Walk::Skip, "x", ""},
      // Names bound by patterns, closure parameter and return types, `let` types.
      {"{ let (a, mut b): (u8, T) = v; |c: C| -> R { c } }", Walk::Skip, "a b v c c", "( u8 , T ) | C | R"},
      // Labels and lifetimes.
      {"'a: loop { break 'a; continue 'a }", Walk::Skip, "a a a", ""},
      // Struct literal field names, shorthand and base.
      {"S { f: 1, g, ..base }", Walk::Skip, "S f g base", ""},
      // Qualified selves and the trait after `as`.
      {"<Self as Tr>::f()", Walk::Skip, "f", "Self | Tr"},
      // Keywords and `true` are not identifiers; path keywords are.
      {"if let Some(x) = true { x } else { z as u8 }", Walk::Skip, "Some x x z", "u8"},
      {"super::f(crate::g, Self::new(), self)", Walk::Skip, "super f crate g Self new self", ""},
      {"match x { Some(y) if y > 0 => y.0, _ => 0 }", Walk::Skip, "x Some y y y", ""},
  };
  for (const ReachCase& c : cases) {
    const TokenStream ts = lex(c.input);
    auto t = parse_expr_tree(ts);
    ASSERT_TRUE(t.ok()) << c.input << ": " << t.error().message();
    Recorder rec;
    rec.below_types = c.below_types;
    EXPECT_TRUE(rewrite(view(*t, t->root()), rec).empty()) << c.input;
    EXPECT_EQ(rec.idents, c.idents) << c.input;
    EXPECT_EQ(rec.types, c.types) << c.input;
  }
}

// Replacements become edits; the tree and every token not replaced, spans included, stay.
struct SelfRenamer : Rewriter {
  TokenStream foo = lex("Foo");
  Walk visit_type(NodeView type, std::optional<TokenStream>& replacement) override {
    if (render(type.tokens()) == "Self") replacement = foo;
    return Walk::Skip;
  }
  std::optional<Token> visit_ident(const Token& ident) override {
    if (!ident.is(Kw::SelfValue)) return std::nullopt;
    return Token::ident("_self", 99);
  }
};

TEST(Walker, ReplacementsAreEdits) {
  const TokenStream ts = lex("self.0 as Self + <Self>::f() + Vec::<Self>::new() + m!(self, Self) + Self::X");
  auto t = parse_expr_tree(ts);
  ASSERT_TRUE(t.ok()) << t.error().message();
  SelfRenamer renamer;
  const TokenStream out = rewritten(view(*t, t->root()), renamer);
  EXPECT_EQ(render(out), "_self . 0 as Foo + < Foo >:: f ( ) + Vec ::< Foo >:: new ( ) + m ! ( self , Self ) + Self :: X");
  EXPECT_EQ(out[0].span, 99u);
  EXPECT_EQ(render(t->tokens(t->root())), render(ts));
}

// A type root gets the type hook; a hook that replaces and skips is not called below the replacement;
// one that replaces and continues has the replacement walked.
struct ImplEraser : Rewriter {
  int calls = 0;
  Walk after_erasing = Walk::Skip;
  Walk visit_type(NodeView type, std::optional<TokenStream>& replacement) override {
    ++calls;
    if (type.kind() != SyntaxKind::ImplTraitType) return Walk::Continue;
    replacement.emplace();
    replacement->ident("_", type.span());
    return after_erasing;
  }
};

TEST(Walker, TypeRootAndNestedTypes) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"impl Future<Output = u8>", "_"},
      {"Box<impl Fn()>", "Box < _ >"},
      {"(impl Display, &'a impl Trait)", "( _ , & ' a _ )"},
      {"Option<Vec<impl Trait>>", "Option < Vec < _ >>"},
      {"fn(impl A) -> [impl B; 2]", "fn ( _ ) -> [ _ ; 2 ]"},
      {"Box<dyn Trait>", "Box < dyn Trait >"},
  };
  for (const auto& [input, erased] : cases) {
    const TokenStream ts = lex(input);
    auto ty = parse_type_tree(ts);
    ASSERT_TRUE(ty.ok()) << input << ": " << ty.error().message();
    ImplEraser eraser;
    EXPECT_EQ(render(rewritten(view(*ty, ty->root()), eraser)), erased) << input;
  }
  const TokenStream ts = lex("impl Fn(Vec<u8>)");
  auto ty = parse_type_tree(ts);
  ASSERT_TRUE(ty.ok());
  ImplEraser eraser;
  EXPECT_EQ(render_with_spans(rewritten(view(*ty, ty->root()), eraser)), "_@1");
  EXPECT_EQ(eraser.calls, 1);
}

// A replacement the hook continues into is walked as the type it is: its own nested types get the
// hook (not its root again), and their replacements land inside it.
struct Unboxer : Rewriter {
  std::string seen;
  Walk visit_type(NodeView type, std::optional<TokenStream>& replacement) override {
    seen += (seen.empty() ? "" : " | ") + render(type.tokens());
    if (render(type.tokens()) == "Outer") replacement = lex("Vec<Inner>");
    if (render(type.tokens()) == "Inner") replacement = lex("u8");
    return Walk::Continue;
  }
};

TEST(Walker, ContinuedReplacementIsWalked) {
  const TokenStream ts = lex("(Outer, Inner)");
  auto ty = parse_type_tree(ts);
  ASSERT_TRUE(ty.ok());
  Unboxer unboxer;
  EXPECT_EQ(render(rewritten(view(*ty, ty->root()), unboxer)), "( Vec < u8 > , u8 )");
  EXPECT_EQ(unboxer.seen, "( Outer , Inner ) | Outer | Inner | Inner");
}

}  // namespace
}  // namespace kelvo::syntax
