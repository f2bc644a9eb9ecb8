/*
 * Checks which wrapper functions are recognised as building a future, and what is emitted for
 * them. Rust text is lexed and parsed into a function item, classified by `AsyncInfo::from_fn`,
 * and in the later tests passed on to `gen_async`. Two local helpers reduce the results to
 * strings: one gives a word for the shape, the other the rendered expansion. The info only views
 * the parsed tree, so the `ParsedFn` has to stay alive until the last read of it.
 */
#include "src/expand/async_info.hpp"

#include "src/expand/expand_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

// Boxed and bare async blocks share `AsyncShape::AsyncBlock`; only the presence of `boxing_call`
// separates "boxed" from "block".
std::string shape_of(std::string_view fn_text) {
  test::ParsedFn parsed(test::lex(fn_text));
  auto info = AsyncInfo::from_fn(parsed.fn());
  if (!info) return "none";
  if (info->shape == AsyncShape::InnerFunction) return "inner";
  return info->boxed() ? "boxed" : "block";
}

TEST(AsyncInfo, DetectsTheThreeShapes) {
  struct Case {
    const char* fn;
    const char* shape;
  };
  // The last expression statement decides, so a later `let` or nested `fn` does not hide an async
  // block. `MyBox::pin` fails the suffix test on length: it has 10 characters, and a match needs
  // more than the 10 of `::Box::pin`. An inner function is found by exact path text among the
  // body's direct children, which rules out `self::inner` and one declared in a nested block.
  const Case cases[] = {
      {"fn f() -> Pin<Box<dyn Future<Output = ()> + Send>> { Box::pin(async move { work().await }) }", "boxed"},
      {"fn f() -> P { std::boxed::Box::pin(async { 1 }) }", "boxed"},
      {"fn f() -> P { ::std::boxed::Box::pin(async { 1 }, extra) }", "boxed"},
      {"fn f() -> P { alloc::boxed::Box::pin(async { 1 }) }", "boxed"},
      {"fn f() -> impl Future<Output = u8> { let x = 1; async move { x } }", "block"},
      {"fn f() { async { 1 }; }", "block"},
      {"fn f() { async { 1 }; let y = 2; fn g() {} }", "block"},
      {"fn f(x: u8) -> P { async fn inner(x: u8) {} Box::pin(inner(x)) }", "inner"},
      {"fn f() -> P { async fn inner<T>() {} Box::pin(inner::<T>()) }", "inner"},
      // Not a shape: the whole function takes the ordinary path.
      {"async fn f() { async move { 1 } }", "none"},
      {"fn f() -> P { MyBox::pin(async move { 1 }) }", "none"},
      {"fn f() -> P { Box::new(async move { 1 }) }", "none"},
      {"fn f() -> P { Pin::from(async move { 1 }) }", "none"},
      {"fn f() -> P { Box::pin() }", "none"},
      {"fn f() -> P { Box::pin(ready(1)) }", "none"},
      {"fn f() -> P { fn inner() {} Box::pin(inner()) }", "none"},
      {"fn f() -> P { Box::pin(inner()) }", "none"},
      {"fn f() -> P { async fn inner() {} Box::pin(self::inner()) }", "none"},
      {"fn f() -> P { { async fn inner() {} } Box::pin(inner()) }", "none"},
      {"fn f() { g() }", "none"},
      {"fn f() { let x = async { 1 }; }", "none"},
      {"fn f() { async { 1 }; mac!() }", "block"},
      {"fn f() {}", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape_of(c.fn), c.shape) << c.fn;
}

TEST(AsyncInfo, SelfTypeOfTheInnerFunction) {
  struct Case {
    const char* params;
    const char* self_type;  // null: none found
  };
  // One reference level is stripped. For `_self: &&Foo, _self: &Bar` the first parameter leaves
  // `&Foo`, which is not a path type, so the search moves on and finds `Bar`.
  const Case cases[] = {
      {"_self: &Foo", "Foo"},
      {"_self: &mut Foo<T>", "Foo<T>"},
      {"_self: Foo", "Foo"},
      {"_self: Arc<Foo>", "Arc<Foo>"},
      {"mut _self: &Foo", "Foo"},
      {"(a, b): (u8, u8), _self: &Foo", "Foo"},
      {"_self: &&Foo, _self: &Bar", "Bar"},
      {"_self: &&Foo", nullptr},
      {"_self: (Foo,)", nullptr},
      {"self_: &Foo", nullptr},
      {"n: u8", nullptr},
  };
  for (const auto& c : cases) {
    // The call passes no arguments whatever `params` declares: the text is only parsed, and the
    // callee is matched by name alone.
    std::string fn = std::string("fn f() -> P { async fn inner(") + c.params + ") {} Box::pin(inner()) }";
    test::ParsedFn parsed(test::lex(fn));
    auto info = AsyncInfo::from_fn(parsed.fn());
    ASSERT_TRUE(info) << fn;
    if (!c.self_type) {
      EXPECT_FALSE(info->self_type_path) << c.params;
      continue;
    }
    ASSERT_TRUE(info->self_type_path) << c.params;
    EXPECT_EQ(render(info->self_type_path->tokens()), test::text(c.self_type)) << c.params;
  }
}

// Returns a string, so a fatal `ASSERT_*` cannot be used here; the failure is added by hand and
// the early return avoids dereferencing an empty `info`.
std::string expand(std::string_view fn_text, std::string_view args = "") {
  test::ParsedFn parsed(test::lex(fn_text));
  auto info = AsyncInfo::from_fn(parsed.fn());
  if (!info) {
    ADD_FAILURE() << "no shape: " << fn_text;
    return "";
  }
  return render(gen_async(*info, test::args(args), "f"));
}

TEST(GenAsync, ArgumentWarningsOnlyComeWithTheRewrittenInnerFunction) {
  // Block shapes: the outer function is re-emitted as written, without warnings.
  std::string out = expand("fn f() -> P { #![allow(dead_code)] let _g = 1; Box::pin(async {}) }", "foo");
  // `rfind(prefix, 0) == 0` means "starts with": the search may only match at position 0.
  EXPECT_EQ(out.rfind("fn f ( ) -> P { #! [ allow ( dead_code ) ] let _g = 1 ;", 0), 0u) << out;
  EXPECT_EQ(out.find("KELVO_INSTRUMENT_WARNING"), std::string::npos) << out;
  // The inner-function shape: inside the rewritten inner function, as for any function.
  std::string inner = expand("fn f() -> P { async fn inner() {} Box::pin(inner()) }", "foo");
  EXPECT_EQ(inner.rfind("fn f ( ) -> P { async fn inner ( ) { { # [ warn ( deprecated ) ] {", 0), 0u) << inner;
}

TEST(GenAsync, InnerFunctionIsRewrittenWithTheOuterName) {
  std::string out = expand(
      "fn f(&self) -> P { async fn inner(_self: &Foo, n: u8) -> u8 { n } Box::pin(inner(self, 1)) }",
      "fields(len = self.len(), t = type_name::<Self>())");
  const std::string prefix = "fn f ( & self ) -> P { async fn inner ( _self : & Foo , n : u8 ) -> u8 {";
  EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
  // The type found for `_self` reaches the field expressions: `self.len()` becomes `_self.len()`
  // and `type_name::<Self>()` becomes `type_name::<Foo>()`.
  EXPECT_NE(out.find(test::text("::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", "
                                "self = ::kelvo::field::debug(&_self), n = n, len = _self.len(), t = type_name::<Foo>())")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(test::text("let __kelvo_attr_fake_return: u8 = loop {};")), std::string::npos) << out;
  // Only the inner item is replaced, so the boxing call after it must come out as written.
  const std::string tail = "} Box :: pin ( inner ( self , 1 ) ) }";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
}

TEST(GenAsync, SpansOfTheReplacement) {
  // Spans count tokens from 1, with `->` as two and the closing parenthesis counted, which makes
  // `P` number 7. `item` is copied into the parse and kept for the span lookups.
  TokenStream item = test::lex("fn f() -> P { Box::pin(async { 1 }) }");
  test::ParsedFn parsed(item);
  auto info = AsyncInfo::from_fn(parsed.fn());
  ASSERT_TRUE(info);
  std::string s = render_with_spans(gen_async(*info, test::args(""), "f"));
  std::string box = std::to_string(test::span_of(item, "Box"));
  std::string brace = std::to_string(test::span_of(item, "{", 1));  // the async block's
  // The body braces and the `async move { ... }` around the instrumented body are at the call site;
  // the templates inside carry the block's brace span; the user's tokens keep theirs.
  EXPECT_NE(s.find("P@7 {@cs Box@" + box), std::string::npos) << s;
  EXPECT_NE(s.find("async@cs move@cs {@cs let@cs __kelvo_attr_span@cs"), std::string::npos) << s;
  EXPECT_NE(s.find("=@cs async@" + brace + " move@" + brace + " {@" + brace), std::string::npos) << s;
}

}  // namespace
}  // namespace kelvo
