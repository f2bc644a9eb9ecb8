#include "src/expand/gen_block.hpp"

#include "src/expand/expand_test_support.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

using syntax::SyntaxKind;

TokenStream gen(std::string_view args, bool as_future, std::string_view name = "f",
                std::string_view block = "{ body }") {
  return gen_block(test::lex(block), std::nullopt, as_future, test::args(args), name, std::nullopt);
}

TEST(GenBlock, SpanName) {
  struct Case {
    const char* args;
    std::string_view fn_name;
    const char* name_tokens;
  };
  const Case cases[] = {
      {"", "f", "\"f\""},
      {"", "r#match", "\"r#match\""},
      {"name = \"custom\"", "f", "\"custom\""},
      {"\"bare\"", "f", "\"bare\""},
      {"name = MY_NAME", "f", "MY_NAME"},
  };
  for (const auto& c : cases) {
    std::string out = render(gen(c.args, true, c.fn_name));
    std::string want = test::text(std::string("::kelvo::Level::INFO, ") + c.name_tokens + ",") + " )";
    EXPECT_NE(out.find(want), std::string::npos) << c.args << ": " << out;
  }
}

// Template tokens carry the span of the body's first token, the setup and the async
// result the call site, the placeholders their own.
TEST(GenBlock, TemplateSpans) {
  TokenStream sync = gen("err", false);
  std::string s = render_with_spans(sync);
  EXPECT_EQ(s.rfind("let@cs __kelvo_attr_span@cs ;@cs", 0), 0u) << s;
  EXPECT_NE(s.find("match@1 :@1:@1 core@1 :@1:@1 option@1 :@1:@1 Option@1 :@1:@1 None@1 .@1 unwrap_or_else@1 (@1 move@1 "
                   "|@1|@1 {@1 body@2 } ) {@1"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("Ok@1 (@1 x@1 ) =@1>@1 Ok@1"), std::string::npos) << s;
  EXPECT_NE(s.find("{@1 :@cs:@cs kelvo@cs :@cs:@cs event@cs !@cs"), std::string::npos) << s;

  std::string a = render_with_spans(gen("", true));
  EXPECT_NE(a.find("__kelvo_instrument_future@cs =@cs async@1 move@1 {@1 body@2 } ;@cs if@cs"), std::string::npos) << a;

  // The events name the bindings the body template made, at the block's span: the block may come from
  // elsewhere than the attribute (a `macro_rules` fragment), and only the same span resolves.
  std::string r = render_with_spans(gen("err, ret", true));
  EXPECT_NE(r.find("return@1 =@1 ?@1 x@1 )"), std::string::npos) << r;
  EXPECT_NE(r.find("error@1 =@1 %@1 e@1 )"), std::string::npos) << r;

  std::string s1 = render_with_spans(gen("", false));
  EXPECT_EQ(s1.rfind("#@1 [@1 allow@1", 0), 0u) << s1;

  // A body without tokens: the call site.
  std::string empty = render_with_spans(gen("", true, "f", ""));
  EXPECT_EQ(empty.find("@1"), std::string::npos) << empty;
}

TEST(GenBlock, SkipErrorStandsInTheSynchronousSetup) {
  std::string out = render(gen("skip(z)", false));
  EXPECT_NE(out.find(test::text(
                "__kelvo_attr_span = compile_error!(\"attempting to skip non-existent parameter\"); __kelvo_attr_guard")),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace kelvo
