#include "tools/kelvo-expand/json_output.hpp"

#include <gtest/gtest.h>

namespace kelvo::tools {
namespace {

// Compares the complete text, so any change to spacing, field order or line breaks fails here. The
// literals cover both escaping levels: the source's own backslashes and quotes are escaped once
// more in the JSON.
TEST(JsonOutput, TreesWithSpansAndEscapes) {
  LexResult r = lex("r#a ('\\n' [])\n  \"q\\\"\"");
  ASSERT_TRUE(std::holds_alternative<Lexed>(r));
  Lexed l = std::get<Lexed>(std::move(r));
  TokenStream ts = l.tokens;
  ts.punct(':', Spacing::Joint, kCallSite);
  ts.punct(':', Spacing::Alone, 999);  // a span the table does not know
  EXPECT_EQ(to_json(ts, l.positions),
            "[\n"
            "  {\"ident\": \"r#a\", \"span\": \"1:1\"},\n"
            "  {\"group\": \"(\", \"span\": \"1:5\", \"tokens\": [\n"
            "    {\"literal\": \"'\\\\n'\", \"span\": \"1:6\"},\n"
            "    {\"group\": \"[\", \"span\": \"1:11\", \"tokens\": []}\n"
            "  ]},\n"
            "  {\"literal\": \"\\\"q\\\\\\\"\\\"\", \"span\": \"2:3\"},\n"
            "  {\"punct\": \":\", \"spacing\": \"joint\", \"span\": \"call-site\"},\n"
            "  {\"punct\": \":\", \"spacing\": \"alone\", \"span\": \"call-site\"}\n"
            "]\n");
  EXPECT_EQ(to_json(TokenStream(), l.positions), "[]\n");
  TokenStream invisible;
  // A group without visible delimiters still gets its own entry, with an empty delimiter string.
  invisible.group(Delim::None, kCallSite, TokenStream());
  EXPECT_EQ(to_json(invisible, l.positions), "[\n  {\"group\": \"\", \"span\": \"call-site\", \"tokens\": []}\n]\n");
}

TEST(JsonOutput, IndentationStopsGrowingAtTheLimit) {
  TokenStream ts;
  // Five levels past the cap, so `x` would be indented well beyond it if the cap did not apply.
  for (std::size_t k = 0; k < kMaxIndent + 5; ++k) ts.open(Delim::Paren, kCallSite);
  ts.ident("x", kCallSite);
  for (std::size_t k = 0; k < kMaxIndent + 5; ++k) ts.close(kCallSite);
  std::string json = to_json(ts, {});
  // The leading newline makes the match cover the entire indent, not just the tail of a longer
  // one.
  std::string deepest = "\n" + std::string(2 * kMaxIndent, ' ') + "{\"ident\": \"x\"";
  EXPECT_NE(json.find(deepest), std::string::npos) << json;
  // One space more than the cap must not occur anywhere, which also checks the group and closing
  // lines.
  EXPECT_EQ(json.find(std::string(2 * kMaxIndent + 1, ' ')), std::string::npos);
}

}  // namespace
}  // namespace kelvo::tools
