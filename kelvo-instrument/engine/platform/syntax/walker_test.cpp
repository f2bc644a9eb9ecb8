#include "platform/syntax/walker.hpp"

#include <gtest/gtest.h>

#include "platform/lex/token_test_support.hpp"
#include "platform/syntax/parse_expr_test_support.hpp"

namespace kelvo::syntax {
namespace {

using expr_test::lex;
using expr_test::parse_expr_text;

// Records what the hooks see; `below_types` says whether the descent enters types.
struct Recorder : Walker {
  Walk below_types = Walk::Skip;
  std::string idents;
  std::string types;
  Walk visit_type(Node& type) override {
    types += (types.empty() ? "" : " | ") + render(type.tokens());
    return below_types;
  }
  void visit_ident(Token& ident) override { idents += (idents.empty() ? "" : " ") + render_token(ident); }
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
    auto r = parse_expr_text(c.input);
    ASSERT_TRUE(r.ok()) << c.input << ": " << r.error().message();
    Recorder rec;
    rec.below_types = c.below_types;
    walk(*r, rec);
    EXPECT_EQ(rec.idents, c.idents) << c.input;
    EXPECT_EQ(rec.types, c.types) << c.input;
  }
}

// Hooks replace in place; the rest of the tree, spans included, is untouched.
struct SelfRenamer : Walker {
  Node foo;
  Walk visit_type(Node& type) override {
    if (render(type.tokens()) == "Self") type = foo;
    return Walk::Skip;
  }
  void visit_ident(Token& ident) override {
    if (ident.is(Kw::SelfValue)) ident = Token::ident("_self", 99);
  }
};

TEST(Walker, HooksReplaceInPlace) {
  auto foo = expr_test::parse_all(lex("Foo"), [](Cursor& c) { return parse_type(c); });
  ASSERT_TRUE(foo.ok());
  auto r = parse_expr_text("self.0 as Self + <Self>::f() + Vec::<Self>::new() + m!(self, Self) + Self::X");
  ASSERT_TRUE(r.ok()) << r.error().message();
  SelfRenamer renamer;
  renamer.foo = *foo;
  walk(*r, renamer);
  EXPECT_EQ(render(r->tokens()),
            "_self . 0 as Foo + < Foo >:: f ( ) + Vec ::< Foo >:: new ( ) + m ! ( self , Self ) + Self :: X");
  EXPECT_EQ(r->span(), 99u);
}

// A type root gets the type hook; a hook that replaces and skips is not called below the replacement.
struct ImplEraser : Walker {
  int calls = 0;
  Walk visit_type(Node& type) override {
    ++calls;
    if (type.kind != SyntaxKind::ImplTraitType) return Walk::Continue;
    SpanId span = type.span();
    type = Node(SyntaxKind::InferType);
    type.add(Token::ident("_", span));
    return Walk::Skip;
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
    auto ty = expr_test::parse_all(lex(input), [](Cursor& c) { return parse_type(c); });
    ASSERT_TRUE(ty.ok()) << input << ": " << ty.error().message();
    ImplEraser eraser;
    walk(*ty, eraser);
    EXPECT_EQ(render(ty->tokens()), erased) << input;
  }
  auto ty = expr_test::parse_all(lex("impl Fn(Vec<u8>)"), [](Cursor& c) { return parse_type(c); });
  ASSERT_TRUE(ty.ok());
  ImplEraser eraser;
  walk(*ty, eraser);
  EXPECT_EQ(eraser.calls, 1);
  EXPECT_EQ(render_with_spans(ty->tokens()), "_@1");
}

}  // namespace
}  // namespace kelvo::syntax
