#include "tools/expand_file.hpp"

#include <gtest/gtest.h>

#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "tests/echo/cpp/token_testing.hpp"

namespace kelvo::tools {
namespace {

TokenStream lexed(std::string_view src) {
  auto r = lex_tokens(src);
  EXPECT_TRUE(r.ok()) << src;
  return r.ok() ? std::move(r).value() : TokenStream();
}

// Stands in for the macro: `expanded (ARGS) { ITEM }`, so a test sees both inputs.
TokenStream fake(TokenStream args, TokenStream item) {
  TokenStream out;
  out.ident("expanded", kCallSite);
  out.group(Delim::Paren, kCallSite, args);
  out.group(Delim::Brace, kCallSite, item);
  return out;
}

std::string expanded(std::string_view src) { return render(expand_file(lexed(src), fake)); }

TEST(ExpandFile, FindsTheAttributeWhereverTheCompilerExpandsIt) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"#[instrument] fn f() {}", "expanded ( ) { fn f ( ) { } }"},
      {"#[instrument(level = \"debug\", skip(a))] fn f() {}",
       "expanded ( level = \"debug\" , skip ( a ) ) { fn f ( ) { } }"},
      {"#[kelvo::instrument] fn f() {}", "expanded ( ) { fn f ( ) { } }"},
      {"#[::kelvo::instrument(x)] fn f() {}", "expanded ( x ) { fn f ( ) { } }"},
      // The other attributes stay in order, doc comments included; only that one is taken.
      {"/// d\n#[inline] #[instrument] #[allow(x)] pub async fn f() {}",
       "expanded ( ) { # [ doc = \" d\" ] # [ inline ] # [ allow ( x ) ] pub async fn f ( ) { } }"},
      // Nested items: modules, impl and trait blocks, statements of a function body.
      {"mod m { #[instrument] fn f(); }", "mod m { expanded ( ) { fn f ( ) ; } }"},
      {"impl S { #[instrument] fn f(&self) {} }", "impl S { expanded ( ) { fn f ( & self ) { } } }"},
      {"trait T { #[instrument] fn f() {} }", "trait T { expanded ( ) { fn f ( ) { } } }"},
      {"fn outer() { let x = 1; #[instrument] fn inner() {} inner() }",
       "fn outer ( ) { let x = 1 ; expanded ( ) { fn inner ( ) { } } inner ( ) }"},
      // Not this macro: another path, another form, an inner attribute, a macro's own input.
      {"#[other::instrument] fn f() {}", "# [ other :: instrument ] fn f ( ) { }"},
      {"#[instrument = \"x\"] fn f() {}", "# [ instrument = \"x\" ] fn f ( ) { }"},
      {"#[instrument[x]] fn f() {}", "# [ instrument [ x ] ] fn f ( ) { }"},
      {"mod m { #![instrument] }", "mod m { #! [ instrument ] }"},
      {"m! { #[instrument] fn f() {} }", "m ! { # [ instrument ] fn f ( ) { } }"},
  };
  for (const auto& c : cases) EXPECT_EQ(expanded(c.src), c.want) << c.src;
}

TEST(ExpandFile, TheMacroGetsTheInputSpans) {
  TokenStream out = expand_file(lexed("#[instrument(a)]\nfn f() {}"), fake);
  // `a` is token 5 of the file (after `#`, `[`, `instrument`, `(`); `fn` is token 8.
  EXPECT_EQ(render_with_spans(out), "expanded@cs (@cs a@5 ) {@cs fn@8 f@9 (@10 ) {@12 } }");
}

TEST(ExpandFile, OutputIsExpandedAgain) {
  // Two attributes: the second is expanded inside the output of the first.
  EXPECT_EQ(expanded("#[instrument(one)] #[instrument(two)] fn f() {}"),
            "expanded ( one ) { expanded ( two ) { fn f ( ) { } } }");
  // A macro whose output carries the attribute again, once.
  int calls = 0;
  auto again = [&calls](TokenStream args, TokenStream item) {
    ++calls;
    if (calls > 1) return fake(std::move(args), std::move(item));
    TokenStream out = lexed("#[instrument(second)]");
    out.append(item);
    return out;
  };
  EXPECT_EQ(render(expand_file(lexed("#[instrument] fn f() {}"), again)), "expanded ( second ) { fn f ( ) { } }");
  EXPECT_EQ(calls, 2);
  // One that always does stops after a bounded number of rounds.
  calls = 0;
  auto forever = [&calls](TokenStream, TokenStream item) {
    ++calls;
    TokenStream out = lexed("#[instrument]");
    out.append(item);
    return out;
  };
  EXPECT_EQ(render(expand_file(lexed("#[instrument] fn f() {}"), forever)), "# [ instrument ] fn f ( ) { }");
  EXPECT_GT(calls, 1);
  EXPECT_LT(calls, 100);
}

TEST(ExpandFile, FallsBackToATokenScanWhenTheFileDoesNotParse) {
  // `struct = ;` does not parse; the attributed items around it are still found.
  EXPECT_EQ(expanded("struct = ;\n#[instrument] fn f() -> u8 { 1 }\nimpl X { #[inline] #[instrument(a)] fn g(); }"),
            "struct = ; expanded ( ) { fn f ( ) -> u8 { 1 } } impl X { expanded ( a ) { # [ inline ] fn g ( ) ; } }");
}

TEST(ExpandFile, OnlyTheNamedFunctionsWhereverTheyStand) {
  struct Case {
    const char* src;
    FnNames only;
    const char* want;
  } cases[] = {
      {"fn a() {} #[instrument] fn b() {} fn c() {}", {"b"}, "expanded ( ) { fn b ( ) { } }"},
      {"fn a() {} fn b() {} fn c() {}", {"c", "a"}, "fn a ( ) { } fn c ( ) { }"},  // in file order
      {"impl S { const C: u8 = 1; #[instrument] fn m(&self) {} fn n() {} }", {"m"},
       "expanded ( ) { fn m ( & self ) { } }"},
      {"trait T { fn m(); fn d() {} }", {"m"}, "fn m ( ) ;"},
      {"extern \"C\" { fn ext(x: u8); }", {"ext"}, "fn ext ( x : u8 ) ;"},
      {"mod m { mod n { #[inline] pub fn f() {} } }", {"f"}, "# [ inline ] pub fn f ( ) { }"},
      {"fn outer() { let x = 1; #[instrument] fn inner() { x } }", {"inner"}, "expanded ( ) { fn inner ( ) { x } }"},
      // A function of the input inside an expanded one is the input's, not the macro's output.
      {"#[instrument] fn outer() { fn inner() {} }", {"inner"}, "fn inner ( ) { }"},
      // One inside another that is written comes with it, once.
      {"fn outer() { fn inner() {} }", {"inner", "outer"}, "fn outer ( ) { fn inner ( ) { } }"},
      {"impl A { fn new() {} } impl B { fn new() -> B { B } }", {"new"}, "fn new ( ) { } fn new ( ) -> B { B }"},
      {"fn r#match() {} fn r#f() {}", {"match", "r#f"}, "fn r#match ( ) { } fn r#f ( ) { }"},
      {"struct f; const f: u8 = 0; fn g() { f }", {"f"}, ""},  // only functions are looked for
  };
  for (const auto& c : cases) EXPECT_EQ(render(expand_file(lexed(c.src), fake, c.only)), c.want) << c.src;
}

TEST(ExpandFile, UnknownFunctionNames) {
  auto unknown = unknown_fns(lexed("fn a() {} mod m { impl S { fn b() { fn r#c() {} } } } struct d;"),
                             {"b", "x", "a", "c", "d", "b"});
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(*unknown, (FnNames{"x", "d"}));
  // The functions of a file that does not parse are not known.
  auto failed = unknown_fns(lexed("fn a() {} struct = ;"), {"a"});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().span(), 8u);  // the `=`, the eighth token
}

TEST(ExpandFile, AFileWithoutTheAttributeIsUnchanged) {
  TokenStream in = lexed("fn f() { g(|| {}) } struct = ;");
  EXPECT_EQ(render_with_spans(expand_file(in, fake)), render_with_spans(in));
}

}  // namespace
}  // namespace kelvo::tools
