#include "src/expand/async_info.hpp"

#include "src/expand/expand_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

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

}  // namespace
}  // namespace kelvo
