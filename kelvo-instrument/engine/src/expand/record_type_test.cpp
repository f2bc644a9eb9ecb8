/*
 * Checks the table of value type names at a few fixed positions, then runs parse_from_ty over a
 * list of Rust types and compares the record kind, printing the type on failure.
 */
#include "src/expand/record_type.hpp"

#include "src/expand/expand_test_support.hpp"

namespace kelvo {
namespace {

// Index 16 counts from zero, so `String` is the seventeenth name; inserting or removing a name
// ahead of it moves it and fails the test.
TEST(RecordType, ValueTypeNamesAreTheThirtyInOrder) {
  EXPECT_EQ(VALUE_TYPE_NAMES.front(), "bool");
  EXPECT_EQ(VALUE_TYPE_NAMES[16], "String");
  EXPECT_EQ(VALUE_TYPE_NAMES.back(), "Wrapping");
}

TEST(RecordType, ParseFromTy) {
  struct Case {
    const char* type;
    RecordType expected;
  };
  // Only the last segment decides: `<T as Trait>::u8` is a value, while `u8::Other` is not, and
  // `Box<str>` is judged by `Box`. `r#u8` stays Debug because the prefix is part of the compared
  // text.
  const Case cases[] = {
      {"bool", RecordType::Value},
      {"&str", RecordType::Value},
      {"&&str", RecordType::Value},
      {"&mut u64", RecordType::Value},
      {"&'a u8", RecordType::Value},
      {"String", RecordType::Value},
      {"std::string::String", RecordType::Value},
      {"::std::num::NonZeroUsize", RecordType::Value},
      {"Wrapping<u8>", RecordType::Value},
      {"f64", RecordType::Value},
      {"i128", RecordType::Value},
      {"<T as Trait>::u8", RecordType::Value},
      {"char", RecordType::Debug},
      {"()", RecordType::Debug},
      {"Option<u8>", RecordType::Debug},
      {"Vec<u8>", RecordType::Debug},
      {"Box<str>", RecordType::Debug},
      {"[u8; 4]", RecordType::Debug},
      {"&[u8]", RecordType::Debug},
      {"*const u8", RecordType::Debug},
      {"(u8)", RecordType::Debug},
      {"Self", RecordType::Debug},
      {"T", RecordType::Debug},
      {"impl Display", RecordType::Debug},
      {"dyn Display", RecordType::Debug},
      {"bool2", RecordType::Debug},
      {"std::string::Strings", RecordType::Debug},
      {"u8::Other", RecordType::Debug},
      {"r#u8", RecordType::Debug},
      {"fn(u8) -> u8", RecordType::Debug},
      {"_", RecordType::Debug},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_from_ty(test::type(c.type).view()), c.expected) << c.type;
}

}  // namespace
}  // namespace kelvo
