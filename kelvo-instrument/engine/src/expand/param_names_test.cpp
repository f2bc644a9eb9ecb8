/*
 * Flattens the collected names and their kinds to a short string and compares it per pattern, then
 * checks that the tokens keep their spans.
 */
#include "src/expand/param_names.hpp"

#include "src/expand/expand_test_support.hpp"

namespace kelvo {
namespace {

// `a:V b:D`: each name with its kind.
std::string names(std::string_view pat, RecordType kind) {
  std::string out;
  for (const auto& n : param_names(test::pattern(pat).view(), kind)) {
    // The separator goes only between names, so a pattern that records nothing gives an empty
    // string.
    if (!out.empty()) out += ' ';
    out += render_token(n.ident) + (n.kind == RecordType::Value ? ":V" : ":D");
  }
  return out;
}

TEST(ParamNames, ByPatternKind) {
  struct Case {
    const char* pattern;
    const char* value_kind;  // the names when the declared type is recorded as a value
  };
  // The kind passed in is Value, so each `:D` shows a struct or tuple pattern on the way to the
  // name. In `Point { x, y: other, .. }` the second field gives `other`, the binding, not the
  // field name `y`. Rows with an empty result end in a kind that is not descended into or hold no
  // binding.
  const Case cases[] = {
      {"x", "x:V"},
      {"mut x", "x:V"},
      {"ref mut x", "x:V"},
      {"r#type", "r#type:V"},
      {"x @ Some(y)", "x:V"},
      {"&x", "x:V"},
      {"&mut x", "x:V"},
      {"&&x", "x:V"},
      {"(a, b)", "a:D b:D"},
      {"&(a, b)", "a:D b:D"},
      {"Point { x, y: other, .. }", "x:D other:D"},
      {"Point { ref mut x, y: &z }", "x:D z:D"},
      {"Outer(Inner { a }, (b, _))", "a:D b:D"},
      {"(a, .., b)", "a:D b:D"},
      {"_", ""},
      {"[a, b]", ""},
      {"(x)", ""},
      {"A | B", ""},
      {"Option::None", ""},
      {"(A | B)", ""},
      {"1..=5", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.pattern, RecordType::Value), c.value_kind) << c.pattern;
  // With Debug passed in, a top-level name is no longer a value, which shows that its kind comes
  // from the caller.
  EXPECT_EQ(names("x", RecordType::Debug), "x:D");
  EXPECT_EQ(names("&x", RecordType::Debug), "x:D");
}

TEST(ParamNames, KeepTheIdentifierAsWritten) {
  const test::Parsed pat(test::lex("Pair(first, second)"),
                         [](syntax::Cursor& c) { return syntax::parse_pattern_no_top_alt(c); }, "_");
  const TokenStream& ts = *pat.tokens;
  auto got = param_names(pat.view(), RecordType::Value);
  // Stops the test on a wrong count, since the next lines index both elements.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].ident.span, test::span_of(ts, "first"));
  EXPECT_EQ(got[1].ident.span, test::span_of(ts, "second"));
}

}  // namespace
}  // namespace kelvo
