/*
 * Parses small functions and attribute argument texts, builds their span expression and compares
 * the rendered tokens. The build helper does this for nearly every test, keeping the function's
 * tokens beside the result so that spans can be traced back to them. Plain rendering checks which
 * fields appear and in what order; rendering with spans checks where names and errors point.
 * Tokens of the arguments are numbered from 1000, which keeps them apart from the function's in
 * the expected texts.
 */
#include "src/expand/span_expr.hpp"

#include "src/expand/expand_test_support.hpp"
#include "tests/echo/cpp/token_testing.hpp"

namespace kelvo {
namespace {

using syntax::SyntaxKind;

// `item` holds the lexed function, in which the tests look up the span of a parameter token;
// `span` is the expression built from it.
struct Built {
  TokenStream item;
  TokenStream span;
};

// The span expression of the function `fn_text` under the arguments `args_text`
// (the default name `"f"`), with an optional known self type.
Built build(std::string_view fn_text, std::string_view args_text, const char* self_type = nullptr) {
  Built b;
  b.item = test::lex(fn_text);
  const test::ParsedFn parsed(b.item);
  auto sig = parsed.fn().signature();
  auto params = sig ? sig->param_list() : std::nullopt;
  // Records a failure and returns an empty span instead of aborting, so the remaining rows of a
  // table still run.
  if (!params) {
    ADD_FAILURE() << "no parameters in " << fn_text;
    return b;
  }
  // Parsed afresh on each call: span_expr renames field values inside the arguments, so sharing
  // them between rows would carry changes over.
  test::Args parsed_args = test::args(args_text);
  InstrumentArgs& args = parsed_args.record;
  TokenStream name;
  name.string_literal("f", kCallSite);
  // Declared outside the `if` because the view passed to span_expr below is taken from this
  // object, which must live through that call.
  std::optional<test::Parsed> self;
  if (self_type) self = test::type(self_type);
  b.span = span_expr(params, args, name, args.level().tokens(),
                     self ? syntax::MaybeView<syntax::NodeView>(self->view()) : std::nullopt);
  return b;
}

// Covers the whole call: the default and given target, level and parent, the parameter fields, and
// how `skip`, `skip_all` and `fields` change them.
TEST(SpanExpr, FieldsTargetParentAndName) {
  struct Case {
    const char* fn;
    const char* args;
    const char* span;
  };
  const char* const kFxy = "fn f(x: u32, y: Vec<u8>) {}";
  // In the pattern row `a` and `b` are debugged although both are `u8`, since the declared type is
  // a tuple; `_` and the slice pattern `[c, d]` give no field. Parameter fields bring their own
  // trailing comma, while a user list ends as written: `x = 5` stays without one and `x.y.x = 5,`
  // keeps it.
  const Case cases[] = {
      {kFxy, "", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x = x, y = ::kelvo::field::debug(&y),)"},
      {"fn f() {}", "", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\",)"},
      {"fn f(&self, n: usize) {}", "", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", self = ::kelvo::field::debug(&self), n = n,)"},
      {"fn f(mut self: Box<Self>) {}", "", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", self = ::kelvo::field::debug(&self),)"},
      {"fn f((a, b): (u8, u8), _: u8, [c, d]: [u8; 2]) {}", "", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", a = ::kelvo::field::debug(&a), b = ::kelvo::field::debug(&b),)"},
      {kFxy, "level = \"debug\", target = \"app::db\"", "::kelvo::span!(target: \"app::db\", ::kelvo::Level::DEBUG, \"f\", x = x, y = ::kelvo::field::debug(&y),)"},
      {"fn f() {}", "parent = None", "::kelvo::span!(target: module_path!(), parent: None, ::kelvo::Level::INFO, \"f\",)"},
      {"fn f() {}", "target = T, parent = Span::current(), level = L::X", "::kelvo::span!(target: T, parent: Span::current(), L::X, \"f\",)"},
      {kFxy, "skip(y)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x = x,)"},
      {kFxy, "skip_all, fields(a = 1)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", a = 1)"},
      {"fn f((a, b): (u8, u8)) {}", "skip(a)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", b = ::kelvo::field::debug(&b),)"},
      {"fn f(&self) {}", "skip(self)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\",)"},
      // A user field named like a parameter (first and last segment) replaces it.
      {"fn f(x: u32) {}", "fields(x = 5)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x = 5)"},
      {"fn f(x: u32) {}", "fields(x.y.x = 5,)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x.y.x = 5,)"},
      {"fn f(x: u32) {}", "fields(x.len = 5)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x = x, x.len = 5)"},
      {"fn f(x: u32) {}", "fields({ \"x\" } = 5)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x = x, { \"x\" } = 5)"},
      {"fn f(x: u32) {}", "fields(y, ?z, %w = x)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", x = x, y = ::kelvo::field::Empty, ? z, w = % x)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(render(build(c.fn, c.args).span), test::text(c.span)) << c.fn << " / " << c.args;
}

// A parameter under `cfg` or `cfg_attr` may be gone once the compiler has read them: it is never a
// field, yet `skip` and field values may name it as any other parameter.
TEST(SpanExpr, ParametersUnderCfgAreNotRecorded) {
  struct Case {
    const char* fn;
    const char* args;
    const char* fields;  // what follows the span's name
  };
  // The attribute's own name decides, so `#[doc = "cfg"]` leaves `b` recorded, and one `cfg` among
  // several attributes is enough to drop the parameter. `skip(a)` on a dropped parameter is no
  // error, because it is still in the list that `skip` is checked against.
  const Case cases[] = {
      {"fn f(#[cfg(any())] a: u32, b: u32) {}", "", "b = b,"},
      {"fn f(#[cfg_attr(test, allow(unused))] a: u32, b: u32) {}", "", "b = b,"},
      {"fn f(#[allow(unused)] #[cfg(feature = \"x\")] (a, c): (u8, u8), b: u32) {}", "", "b = b,"},
      {"fn f(#[cfg(any())] &self, b: u32) {}", "", "b = b,"},
      {"fn f(#[allow(unused)] a: u32, #[doc = \"cfg\"] b: u32) {}", "", "a = a, b = b,"},
      {"fn f(#[cfg(any())] a: u32, b: u32) {}", "skip(a)", "b = b,"},
      {"fn f(#[cfg(any())] a: u32, b: u32) {}", "skip(a, b)", ""},
      {"fn f(#[cfg(any())] a: u32, b: u32) {}", "skip_all", ""},
      {"fn f(#[cfg(any())] a: u32, b: u32) {}", "fields(a = 1, c = a)", "b = b, a = 1, c = a"},
  };
  for (const auto& c : cases) {
    // Each row gives only the fields; the head of the call is the same for all of them.
    const std::string expected = "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", " +
                                 std::string(c.fields) + ")";
    EXPECT_EQ(render(build(c.fn, c.args).span), test::text(expected)) << c.fn << " / " << c.args;
  }
  // The field value naming it takes the parameter's span, as a skipped parameter's does.
  Built b = build("fn f(#[cfg(any())] a: u32) {}", "fields(c = a)");
  // The argument tokens count up from 1000: `fields` is 1000, `(` is 1001 and `c` is 1002. The `a`
  // after `=` would be 1004 if it kept its own span, but it must show the span of the parameter
  // `a`.
  const std::string a = std::to_string(test::span_of(b.item, "a"));
  EXPECT_NE(render_with_spans(b.span).find("c@1002 =@cs a@" + a + " )"), std::string::npos) << render_with_spans(b.span);
}

// Both the field name and the recorded variable must point at the parameter, while the punctuation
// around them has the call site's span.
TEST(SpanExpr, ParameterFieldsCarryTheParameterSpans) {
  Built b = build("fn f(&self, x: u32) {}", "");
  std::string s = render_with_spans(b.span);
  // `&` is the first token of `&self`, and the expected spans of both `self` tokens are its span,
  // not that of the word `self`.
  SpanId amp = test::span_of(b.item, "&");
  SpanId x = test::span_of(b.item, "x");
  EXPECT_NE(s.find("self@" + std::to_string(amp) + " =@cs"), std::string::npos) << s;
  EXPECT_NE(s.find("(@cs &@cs self@" + std::to_string(amp) + " )"), std::string::npos) << s;
  EXPECT_NE(s.find("x@" + std::to_string(x) + " =@cs x@" + std::to_string(x) + " ,@cs"), std::string::npos) << s;
}

// An unmatched name must give the error alone, with no span call around it.
TEST(SpanExpr, SkipOfAMissingParameterIsACompileErrorAtTheName) {
  struct Case {
    const char* fn;
    const char* args;
    const char* reported;  // the skip name the error points at
  };
  // In `skip(x, p, q)` the name `x` is found, so `p` is reported and `q` is never reached.
  // `skip(a)` fails for `[a, b]` because a slice pattern records no names. The last row has an
  // empty `skip` list, so there is nothing to report.
  const Case cases[] = {
      {"fn f(x: u32) {}", "skip(z)", "z"},
      {"fn f(x: u32) {}", "skip(x, p, q)", "p"},  // the first unmatched name as written
      {"fn f([a, b]: [u8; 2]) {}", "skip(a)", "a"},
      {"fn f(_self: &Foo) {}", "skip(self)", "self"},  // no self type: shown as `_self`
      {"fn f(x: u32) {}", "skip(), skip_all", nullptr},
  };
  for (const auto& c : cases) {
    // Lexed a second time from 1000 to learn the span of the reported name, which must equal the
    // one in the arguments that build parses: `z` in `skip(z)` is 1002.
    TokenStream args = test::lex(c.args, 1000);
    Built b = build(c.fn, c.args);
    if (!c.reported) {
      EXPECT_EQ(render(b.span).find("compile_error"), std::string::npos) << c.args;
      continue;
    }
    SpanId at = test::span_of(args, c.reported);
    std::string a = std::to_string(at);
    // Comparing the full text shows that every token of the error, its parentheses and message
    // included, carries the skipped name's span.
    EXPECT_EQ(render_with_spans(b.span),
              "compile_error@" + a + " !@" + a + " (@" + a + " \"attempting to skip non-existent parameter\"@" + a + " )")
        << c.fn << " / " << c.args;
  }
}

// The same inner function is built with the self type `Foo` and, at the end, without one, to show
// that the renaming depends on that type alone.
TEST(SpanExpr, InnerFunctionWithAKnownSelfType) {
  const char* kInner = "fn inner(_self: &Foo, n: u8) {}";
  struct Case {
    const char* args;
    const char* span;
  };
  // The field is called `self` but records `&_self`. In the last row both renames act on user
  // values: `self.len()` becomes `_self.len()` and `Self` becomes `Foo`.
  const Case cases[] = {
      {"", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", self = ::kelvo::field::debug(&_self), n = n,)"},
      {"skip(self)", "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", n = n,)"},
      {"skip(n), fields(len = self.len(), t = std::any::type_name::<Self>())",
       "::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", self = ::kelvo::field::debug(&_self), len = _self.len(), t = std::any::type_name::<Foo>())"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(build(kInner, c.args, "Foo").span), test::text(c.span)) << c.args;
  // `_self` under `cfg` is shown as `self` to `skip`, and is no field.
  EXPECT_EQ(render(build("fn inner(#[cfg(any())] _self: &Foo, n: u8) {}", "skip(self)", "Foo").span),
            test::text("::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", n = n,)"));

  // Without a self type `_self` is an ordinary parameter and `self` in a field value keeps its text.
  EXPECT_EQ(render(build(kInner, "fields(len = self.len())").span),
            test::text("::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, \"f\", _self = ::kelvo::field::debug(&_self), n = n, len = self.len())"));
}

// Here shown and bound names are the same text, so the rename changes only spans; the rendered
// words would not reveal it.
TEST(SpanExpr, FieldValuesNamingParametersTakeTheirSpans) {
  Built b = build("fn f(&self, n: u8) {}", "fields(a = self.get(n))");
  std::string s = render_with_spans(b.span);
  std::string amp = std::to_string(test::span_of(b.item, "&"));
  std::string n = std::to_string(test::span_of(b.item, "n"));
  // The receiver inside the value points at the `&` of the parameter, as the parameter's own field
  // does.
  EXPECT_NE(s.find("self@" + amp + " .@"), std::string::npos) << s;
  // The parenthesis keeps its argument span, 1007 as the eighth token from 1000, while the `n`
  // inside it moves to the parameter's span.
  EXPECT_NE(s.find("(@1007 n@" + n + " )"), std::string::npos) << s;
}

// Without the argument the result has no tokens at all, not an empty loop.
TEST(SpanExpr, FollowsFrom) {
  EXPECT_TRUE(follows_from_stmt(test::args("")).empty());
  EXPECT_EQ(render(follows_from_stmt(test::args("follows_from = prev"))),
            test::text("for cause in prev { __kelvo_attr_span.follows_from(cause); }"));
}

}  // namespace
}  // namespace kelvo
