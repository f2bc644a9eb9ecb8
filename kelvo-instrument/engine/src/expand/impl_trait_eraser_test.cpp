/*
 * Parses a type, erases each `impl Trait` in it and compares the printed tokens, then checks spans
 * and that the input is unchanged.
 */
#include "src/expand/impl_trait_eraser.hpp"

#include "src/expand/expand_test_support.hpp"

namespace kelvo {
namespace {

TEST(EraseImplTrait, EveryImplTraitAtAnyDepth) {
  struct Case {
    const char* type;
    const char* erased;
  };
  // The last two rows contain no `impl Trait` node, so they take the early return that hands back
  // the type's own tokens; `dyn Trait` must not be mistaken for one.
  const Case cases[] = {
      {"impl Future<Output = u8>", "_"},
      {"impl Fn() + Send", "_"},
      {"Box<impl Fn()>", "Box<_>"},
      {"(impl Display, u8)", "(_, u8)"},
      {"&'a impl Trait", "&'a _"},
      {"Option<Vec<impl Trait>>", "Option<Vec<_>>"},
      {"[impl Trait; 2]", "[_; 2]"},
      {"fn(impl A) -> impl B", "fn(_) -> _"},
      {"Box<dyn Trait>", "Box<dyn Trait>"},
      {"Result<u8, E>", "Result<u8, E>"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(erase_impl_trait(test::type(c.type).view())), test::text(c.erased)) << c.type;
}

TEST(EraseImplTrait, TheUnderscoreTakesTheSpanOfImplAndTheInputStays) {
  const test::Parsed ty = test::type("Box<impl Trait>");
  TokenStream out = erase_impl_trait(ty.view());
  // Spans are looked up by token text, in the output for `_` and in the input for `impl`.
  EXPECT_EQ(test::span_of(out, "_"), test::span_of(*ty.tokens, "impl"));
  EXPECT_EQ(render(ty.view().tokens()), render(*ty.tokens));
}

}  // namespace
}  // namespace kelvo
