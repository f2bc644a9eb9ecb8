#include "src/expand/gen_function.hpp"

#include "src/expand/expand_test_support.hpp"
#include "src/expand/maybe_item_fn.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

std::string fake_return(const std::string& type) {
  return "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop,"
         " clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]"
         " if false { let __kelvo_attr_fake_return: " + type + " = loop {}; return __kelvo_attr_fake_return; }";
}

struct Generated {
  TokenStream item;
  TokenStream out;
};

// The precise path: a completely parsed item converted to the function model.
Generated generate(std::string_view fn_text, std::string_view args = "") {
  Generated g;
  g.item = test::lex(fn_text);
  auto tree = syntax::parse_fn_item(g.item);
  EXPECT_TRUE(tree) << fn_text;
  if (!tree) return g;
  MaybeItemFn fn = MaybeItemFn::from_fn(syntax::FnView{{&*tree, tree->root()}});
  g.out = gen_function(fn.as_ref(), test::args(args), "f", std::nullopt);
  return g;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The output without its last token tree (the body).
TokenStream before_body(const TokenStream& ts) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < ts.size(); i = ts.tree_end(i)) last = i;
  TokenStream out;
  out.append_range(ts, 0, last);
  return out;
}
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(GenFunction, SignatureIsReprintedAsWritten) {
  struct Case {
    const char* fn;
    const char* signature;  // what the output holds before the body
  };
  const Case cases[] = {
      {"fn f<'a, T,>(x: &'a T, y: u8,) -> u8 where T: Copy { 1 }",
       "fn f<'a, T,>(x: &'a T, y: u8,) -> u8 where T: Copy"},
      {"#[inline] #[must_use] pub(crate) unsafe extern \"C\" fn f() -> u8 { 1 }",
       "#[inline] #[must_use] pub(crate) unsafe extern \"C\" fn f() -> u8"},
      {"pub async fn f(self: Box<Self>) {}", "pub async fn f(self: Box<Self>)"},
      {"fn f() -> impl Iterator<Item = u8> { it() }", "fn f() -> impl Iterator<Item = u8>"},
      {"fn f() -> ! { loop {} }", "fn f() -> !"},
      {"fn f<T>() where {}", "fn f<T>()"},  // a `where` without predicates prints nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render(before_body(generate(c.fn).out)), test::text(c.signature)) << c.fn;
  }
}

TEST(GenFunction, FakeReturnType) {
  struct Case {
    const char* fn;
    const char* type;
  };
  const Case cases[] = {
      {"fn f() {}", "()"},
      {"fn f() -> Result<u8, E> { Ok(1) }", "Result<u8, E>"},
      {"fn f() -> impl Iterator<Item = u8> { it() }", "_"},
      {"fn f() -> Box<impl Fn()> { b() }", "Box<_>"},
      {"fn f() -> ! { loop {} }", "_"},
      {"fn f() -> Option<!> { None }", "Option<!>"},
  };
  for (const auto& c : cases) {
    std::string out = render(generate(c.fn).out);
    EXPECT_TRUE(contains(out, test::text(fake_return(c.type)))) << c.fn << "\n" << out;
  }
}

TEST(GenFunction, FakeReturnCarriesTheReturnSpan) {
  struct Case {
    const char* fn;
    const char* at;  // the input token whose span the fake return's own tokens carry
  };
  const Case cases[] = {
      {"fn f() {}", "f"},
      {"fn f() -> Result<u8, E> { Ok(1) }", "Result"},
      {"fn f() -> &'static str { \"\" }", "&"},
  };
  for (const auto& c : cases) {
    Generated g = generate(c.fn);
    std::string at = std::to_string(test::span_of(g.item, c.at));
    std::string s = render_with_spans(g.out);
    EXPECT_TRUE(contains(s, "if@" + at + " false@" + at + " {@" + at + " let@" + at + " __kelvo_attr_fake_return@" + at +
                                " :@" + at))
        << c.fn << "\n" << s;
    EXPECT_TRUE(contains(s, "return@" + at + " __kelvo_attr_fake_return@" + at + " ;@" + at)) << s;
  }
  // The unit type made for a function without a return type is at the call site.
  std::string s = render_with_spans(generate("fn f() {}").out);
  std::string f = std::to_string(test::span_of(test::lex("fn f() {}"), "f"));
  EXPECT_TRUE(contains(s, ":@" + f + " (@cs ) =@" + f)) << s;
}

TEST(GenFunction, BodyPartsAndTheirOrder) {
  // Inner attributes, then the warnings, then the instrumented body whose innermost
  // block is the user's body.
  std::string out = render(generate("fn f() { #![allow(unreachable_code)] g() }", "foo").out);
  EXPECT_TRUE(starts_with(out, "fn f ( ) { #! [ allow ( unreachable_code ) ] { # [ warn ( deprecated ) ] {")) << out;
  EXPECT_TRUE(contains(out, test::text(fake_return("()") + " { g() }") + " } } }")) << out;

  // Read loosely, inner attributes stay at the start of the user's block.
  TokenStream item = test::lex("fn f() { #![allow(unreachable_code)] let x = ; }");
  auto loose = MaybeItemFn::parse(item);
  ASSERT_TRUE(loose.ok()) << loose.error().message();
  std::string sp = render(gen_function(loose->as_ref(), test::args(""), "f", std::nullopt));
  EXPECT_TRUE(starts_with(sp, "fn f ( ) { { } # [ allow ( clippy :: suspicious_else_formatting ) ]")) << sp;
  EXPECT_TRUE(contains(sp, test::text("{ #![allow(unreachable_code)] let x = ; }") + " } } }")) << sp;

  // An async function gets the asynchronous form.
  std::string a = render(generate("async fn f() { x().await }").out);
  EXPECT_TRUE(contains(a, "let __kelvo_instrument_future = async move {")) << a;
}

TEST(GenFunction, GroupsKeepTheInputSpans) {
  Generated g = generate("fn f(a: u8) { a }");
  const auto& in = g.item.tokens();
  const auto& out = g.out.tokens();
  // fn f ( a : u8 ) { ... }: the parameter group and the body group.
  ASSERT_TRUE(out[2].is_open(Delim::Paren));
  EXPECT_EQ(out[2].span, in[2].span);
  EXPECT_EQ(out[2 + out[2].partner()].span, in[2 + in[2].partner()].span);
  ASSERT_TRUE(out[7].is_open(Delim::Brace));
  EXPECT_EQ(out[7].span, in[7].span);
  EXPECT_EQ(out[7 + out[7].partner()].span, in[7 + in[7].partner()].span);
  EXPECT_EQ(7 + out[7].partner(), out.size() - 1);
  // The block handed to the body generator is made at the call site.
  EXPECT_TRUE(contains(render_with_spans(g.out), "#@cs [@cs allow@cs (@cs clippy@cs :@cs:@cs suspicious_else_formatting"));
}

}  // namespace
}  // namespace kelvo
