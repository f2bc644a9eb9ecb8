/*
 * Parses each path in one table, converts it and compares the text; the rows cover a leading `::`,
 * generic arguments, a qualified self, a lone segment and a raw identifier, and a failure prints
 * the path.
 */
#include "src/expand/path_to_string.hpp"

#include "src/expand/expand_test_support.hpp"

namespace kelvo {
namespace {

TEST(PathToString, SegmentIdentifiersOnly) {
  struct Case {
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {"a::b::c", "a::b::c"},
      {"::std::boxed::Box::pin", "std::boxed::Box::pin"},
      {"Vec::<u8>::new", "Vec::new"},
      {"<T as Trait>::f", "f"},
      {"Self", "Self"},
      {"self::inner", "self::inner"},
      {"r#match::x", "r#match::x"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_to_string(*test::path(c.path).view().as<syntax::PathView>()), c.text) << c.path;
}

}  // namespace
}  // namespace kelvo
