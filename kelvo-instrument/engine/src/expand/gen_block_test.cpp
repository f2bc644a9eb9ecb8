#include "src/expand/gen_block.hpp"

#include "src/expand/expand_test_support.hpp"

namespace kelvo {
namespace {

using syntax::SyntaxKind;

const std::string kInfo = "::kelvo::Level::INFO";

std::string setup(const std::string& level, const std::string& span, const std::string& follows = "") {
  return "let __kelvo_attr_span; let __kelvo_attr_guard; if ::kelvo::level_enabled!(" + level +
         ") || ::kelvo::if_log_enabled!(" + level + ", { true } else { false }) { __kelvo_attr_span = " + span +
         "; " + follows + " __kelvo_attr_guard = __kelvo_attr_span.enter(); }";
}

std::string span_of_f(const std::string& level = kInfo, const std::string& target = "module_path!()") {
  return "::kelvo::span!(target: " + target + ", " + level + ", \"f\",)";
}

std::string async_result(const std::string& span, const std::string& future, const std::string& follows = "") {
  return "let __kelvo_attr_span = " + span + "; let __kelvo_instrument_future = " + future +
         "; if !__kelvo_attr_span.is_disabled() { " + follows +
         " ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await } else { "
         "__kelvo_instrument_future.await }";
}

std::string event(const std::string& level, const std::string& field, const std::string& target = "module_path!()") {
  return "::kelvo::event!(target: " + target + ", " + level + ", " + field + ")";
}

TokenStream gen(std::string_view args, bool as_future, std::string_view name = "f",
                std::string_view block = "{ body }") {
  syntax::Node params(SyntaxKind::ParamList);
  return gen_block(test::lex(block), params, as_future, test::args(args), name, nullptr);
}

TEST(GenBlock, SynchronousForms) {
  // The block as a closure called once: it may return a reborrow of what it captured.
  const std::string run = "::core::option::Option::None.unwrap_or_else(move || { body })";
  const std::string ok_err = "Err(e) => { " + event("::kelvo::Level::ERROR", "error = %e") + "; Err(e) }";
  struct Case {
    const char* args;
    std::string out;
  };
  const Case cases[] = {
      {"", "#[allow(clippy::suspicious_else_formatting)] { " + setup(kInfo, span_of_f()) +
               " #[warn(clippy::suspicious_else_formatting)] { body } }"},
      {"level = \"debug\"", "#[allow(clippy::suspicious_else_formatting)] { " +
                                setup("::kelvo::Level::DEBUG", span_of_f("::kelvo::Level::DEBUG")) +
                                " #[warn(clippy::suspicious_else_formatting)] { body } }"},
      {"ret", setup(kInfo, span_of_f()) + " #[allow(clippy::redundant_closure_call)] let x = " + run + "; " +
                  event(kInfo, "return = ?x") + "; x"},
      {"ret(Display, level = \"trace\")",
       setup(kInfo, span_of_f()) + " #[allow(clippy::redundant_closure_call)] let x = " + run + "; " +
           event("::kelvo::Level::TRACE", "return = %x") + "; x"},
      {"level = \"warn\", ret", setup("::kelvo::Level::WARN", span_of_f("::kelvo::Level::WARN")) +
                                    " #[allow(clippy::redundant_closure_call)] let x = " + run + "; " +
                                    event("::kelvo::Level::WARN", "return = ?x") + "; x"},
      {"err", setup(kInfo, span_of_f()) +
                  " #[allow(clippy::redundant_closure_call)] match " + run + " {"
                  " #[allow(clippy::unit_arg)] Ok(x) => Ok(x), " + ok_err + " }"},
      {"level = \"debug\", err(Debug)",
       setup("::kelvo::Level::DEBUG", span_of_f("::kelvo::Level::DEBUG")) +
           " #[allow(clippy::redundant_closure_call)] match " + run + " {"
           " #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { " +
           event("::kelvo::Level::ERROR", "error = ?e") + "; Err(e) } }"},
      {"err(level = \"warn\"), ret",
       setup(kInfo, span_of_f()) + " #[allow(clippy::redundant_closure_call)] match " + run + " {"
                                   " #[allow(clippy::unit_arg)] Ok(x) => { " + event(kInfo, "return = ?x") +
           "; Ok(x) }, Err(e) => { " + event("::kelvo::Level::WARN", "error = %e") + "; Err(e) } }"},
      {"target = \"db\", err(Display), ret",
       setup(kInfo, span_of_f(kInfo, "\"db\"")) +
           " #[allow(clippy::redundant_closure_call)] match " + run + " {"
           " #[allow(clippy::unit_arg)] Ok(x) => { " + event(kInfo, "return = ?x", "\"db\"") +
           "; Ok(x) }, Err(e) => { " + event("::kelvo::Level::ERROR", "error = %e", "\"db\"") + "; Err(e) } }"},
      {"follows_from = prev", "#[allow(clippy::suspicious_else_formatting)] { " +
                                  setup(kInfo, span_of_f(), "for cause in prev { __kelvo_attr_span.follows_from(cause); }") +
                                  " #[warn(clippy::suspicious_else_formatting)] { body } }"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(gen(c.args, false)), test::text(c.out)) << c.args;
}

TEST(GenBlock, AsynchronousForms) {
  const std::string err_arm = "Err(e) => { " + event("::kelvo::Level::ERROR", "error = %e") + "; Err(e) }";
  struct Case {
    const char* args;
    std::string out;
  };
  const Case cases[] = {
      {"", async_result(span_of_f(), "async move { body }")},
      {"ret", async_result(span_of_f(), "async move { let x = async move { body }.await; " +
                                            event(kInfo, "return = ?x") + "; x }")},
      {"err", async_result(span_of_f(), "async move { match async move { body }.await {"
                                        " #[allow(clippy::unit_arg)] Ok(x) => Ok(x), " + err_arm + " } }")},
      {"err, ret", async_result(span_of_f(), "async move { let __match_scrutinee = async move { body }.await;"
                                             " match __match_scrutinee { #[allow(clippy::unit_arg)] Ok(x) => { " +
                                                 event(kInfo, "return = ?x") + "; Ok(x) }, " + err_arm + " } }")},
      {"follows_from = prev",
       async_result(span_of_f(), "async move { body }", "for cause in prev { __kelvo_attr_span.follows_from(cause); }")},
      {"skip(z)", async_result("compile_error!(\"attempting to skip non-existent parameter\")", "async move { body }")},
  };
  for (const auto& c : cases) EXPECT_EQ(render(gen(c.args, true)), test::text(c.out)) << c.args;
  EXPECT_EQ(render(gen("err, ret", false)).find("__match_scrutinee"), std::string::npos);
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
