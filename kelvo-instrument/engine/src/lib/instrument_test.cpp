#include "src/lib/instrument.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/lex/compile_error.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/lex/render.hpp"
#include "platform/syntax/parse_test_support.hpp"
#include "src/attr/args_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

using testing::toks;

// The item's tokens get span ids after the arguments' so that the two never share one.
struct Invocation {
  TokenStream args;
  TokenStream item;
};

Invocation invocation(std::string_view args, std::string_view item) {
  TokenStream a = toks(args);
  TokenStream lexed = toks(item);
  TokenStream shifted;
  for (const Token& t : lexed.tokens()) {
    Token u = t;
    u.span += static_cast<SpanId>(a.size());
    shifted.push(u);
  }
  return {std::move(a), std::move(shifted)};
}

TokenStream run(std::string_view args, std::string_view item) {
  Invocation inv = invocation(args, item);
  return instrument(std::move(inv.args), std::move(inv.item));
}

// Whether `needle`'s tokens appear in `hay` one after another, spans included.
bool contains_run(const TokenStream& hay, const TokenStream& needle) {
  const std::string h = render_with_spans(hay);
  const std::string n = render_with_spans(needle);
  return h.find(n) != std::string::npos;
}

const char* const kConstRefusal =
    "compile_error@cs !@cs (@cs \"the `#[instrument]` attribute may not be used with `const fn`s\"@cs ) ;@cs";

TEST(Instrument, ArgumentErrorReplacesTheFunction) {
  TokenStream out = run("skip(a, a)", "fn f(a: u8) {}");
  // `skip`1 `(`2 `a`3 `,`4 `a`5: only the error, at the repeated name.
  EXPECT_EQ(render_with_spans(out), render_with_spans(to_compile_error(Error("tried to skip the same field twice", 5))));
}

TEST(Instrument, ItemThatIsNoFunctionGivesOnlyTheLooseReadsError) {
  const struct {
    const char* item;
    const char* message;
  } cases[] = {
      {"fn f();", "expected curly braces"},
      {"fn f() {} fn g() {}", "unexpected token"},
      // The function model has no place for `default`: it is refused rather than dropped.
      {"default fn f() {}", "expected `fn`"},
  };
  for (const auto& c : cases) {
    TokenStream out = run("", c.item);
    // `::core::compile_error! { "..." }` once.
    ASSERT_EQ(out.size(), 10u) << c.item;
    EXPECT_EQ(out[8].text(), "\"" + std::string(c.message) + "\"") << c.item;
  }
  TokenStream not_fn = run("", "struct S;");
  ASSERT_EQ(not_fn.size(), 10u);
  EXPECT_EQ(not_fn[5].text(), "compile_error");
}

TEST(Instrument, ConstFnIsRefusedOnlyWhenItsBodyParses) {
  EXPECT_EQ(render_with_spans(run("", "const fn f() {}")), kConstRefusal);
  EXPECT_EQ(render_with_spans(run("level = \"warn\"", "pub const unsafe fn f(x: u8) -> u8 { x }")), kConstRefusal);
  // A body that does not parse goes the speculative way, and is rewritten with `const` kept.
  Invocation inv = invocation("", "const fn f() { let x = ; }");
  TokenStream body;
  body.append_range(inv.item, 6, 10);  // `let x = ;` after `const fn f ( ) {`
  TokenStream out = instrument(inv.args, inv.item);
  EXPECT_NE(render_with_spans(out), kConstRefusal);
  EXPECT_TRUE(out[0].is(Kw::Const));
  EXPECT_TRUE(contains_run(out, body)) << render_with_spans(out);
}

TEST(Instrument, BodyWithASyntaxErrorIsEmittedUnchanged) {
  Invocation inv = invocation("skip_all", "pub fn f(a: u8) -> u8 { a + }");
  TokenStream body;
  body.append_range(inv.item, 12, 14);  // `a +`
  TokenStream signature;
  signature.append_range(inv.item, 0, 11);  // `pub fn f ( a : u8 ) -> u8`
  TokenStream out = instrument(inv.args, inv.item);
  EXPECT_TRUE(contains_run(out, signature)) << render_with_spans(out);
  EXPECT_TRUE(contains_run(out, body)) << render_with_spans(out);
  EXPECT_FALSE(render(out).find("compile_error") != std::string::npos) << render(out);
}

// With the input marked as the call's, what the answer writes out unchanged is references to
// input trees (their indices here; the item's first is the arguments' count), and the answer
// resolves to just what the same call gives without them.
TEST(Instrument, UnchangedInputLeavesByReference) {
  const struct {
    const char* args;
    const char* item;
    const char* refs;
  } cases[] = {
      // Attributes, visibility and signature (but the empty `where`); the declared return type
      // again in the never-executed return; the body's statements.
      {"", "#[inline] pub fn f(a: u8) -> u8 where { let b = a; b }", "0 1 4 5 6 7 12 13 14 14 17 18 19 20 21 22"},
      // The loose read: the body as written.
      {"ret", "fn f() { a + }", "1 2 3 6 7"},
      {"", "async fn f() { x }", "0 1 2 3 6"},
      // The async shapes: the function as written around the replaced block (its own braces kept)
      // or inner function.
      {"", "fn f() -> impl Future { let y = 1; async move { y } }", "0 1 2 4 5 6 7 9 10 11 12 13 16"},
      {"", "fn f() -> P { async fn g() {} Box::pin(g()) }", "0 1 2 4 5 6 8 9 10 11 15 16 17 18 19"},
  };
  for (const auto& c : cases) {
    Invocation inv = invocation(c.args, c.item);
    const TokenStream plain = instrument(inv.args, inv.item);
    mark_call_input(inv.args, inv.item);
    const TokenStream out = instrument(inv.args, inv.item);
    std::string refs;
    for (const Token& t : out.tokens())
      if (t.is_ref()) refs += (refs.empty() ? "" : " ") + std::to_string(t.partner());
    EXPECT_EQ(refs, c.refs) << c.item;
    Result<TokenStream> resolved = resolve_refs(out, inv.args, inv.item);
    ASSERT_TRUE(resolved.ok()) << c.item;
    EXPECT_EQ(render_with_spans(*resolved), render_with_spans(plain)) << c.item;
  }
}

// The compiler's lexer refuses `r#self` but may pass it on once it has said so; ours refuses it
// outright, so `RAW_word` stands for it here: the invocation with such identifiers made raw.
Invocation with_raw_words(Invocation inv) {
  for (TokenStream* ts : {&inv.args, &inv.item}) {
    TokenStream out;
    for (const Token& t : ts->tokens()) {
      if (t.is_ident() && t.text().rfind("RAW_", 0) == 0)
        out.ident(t.text().substr(4), t.span, true);
      else
        out.push(t);
    }
    *ts = std::move(out);
  }
  return inv;
}

// Wherever such a word stands, it could reach the answer as a copy that no token can carry: the
// answer is instead the error at that word, the compiler's own message.
TEST(Instrument, RawWordsWithNoRawFormAreErrorsAtThem) {
  const struct {
    const char* args;
    const char* item;
    const char* word;  // where the error is: the first such word
    const char* message;
  } cases[] = {
      // Arguments: field names, first and later segments, values; names, targets, levels, skips.
      {"fields(RAW_self.id = 1)", "fn f() {}", "self", "`self` cannot be a raw identifier"},
      {"fields(a.RAW_crate, ?RAW_super)", "fn f() {}", "crate", "`crate` cannot be a raw identifier"},
      {"fields(x = RAW_Self::new())", "fn f(x: u8) {}", "Self", "`Self` cannot be a raw identifier"},
      {"name = RAW__, target = RAW_self", "fn f() {}", "_", "`_` cannot be a raw identifier"},
      {"level = RAW_super, skip(RAW_self)", "fn f() {}", "super", "`super` cannot be a raw identifier"},
      // The item: parameters and their renames, a self type, a lifetime, the body.
      {"", "fn f(RAW_self: u8) {}", "self", "`self` cannot be a raw identifier"},
      {"fields(n = RAW_crate)", "fn f(S { RAW_crate }: S) {}", "crate", "`crate` cannot be a raw identifier"},
      {"", "fn f(&self) -> P { async fn inner(_self: &RAW_Self) {} Box::pin(inner(self)) }", "Self",
       "`Self` cannot be a raw identifier"},
      {"", "fn f<'RAW_self>(x: &'RAW_self u8) {}", "self", "`self` cannot be a raw lifetime"},
      {"", "fn f() -> u8 { RAW_crate::x() }", "crate", "`crate` cannot be a raw identifier"},
  };
  for (const auto& c : cases) {
    Invocation inv = with_raw_words(invocation(c.args, c.item));
    SpanId at = kCallSite;
    for (const TokenStream* ts : {&inv.args, &inv.item})
      for (const Token& t : ts->tokens())
        if (at == kCallSite && t.is_ident() && t.raw() && t.text() == c.word) at = t.span;
    EXPECT_EQ(render_with_spans(instrument(inv.args, inv.item)),
              render_with_spans(to_compile_error(Error(c.message, at))))
        << c.args << " | " << c.item;
  }
  // A raw word that has a raw form is an identifier like any other.
  Invocation ok = with_raw_words(invocation("fields(RAW_type = 1)", "fn f(RAW_fn: u8) {}"));
  EXPECT_EQ(render(instrument(ok.args, ok.item)).find("compile_error"), std::string::npos);
}

TEST(Instrument, SpanNameKeepsTheRawPrefix) {
  TokenStream out = run("", "fn r#match() {}");
  EXPECT_NE(render(out).find("\"r#match\""), std::string::npos) << render(out);
}

TEST(Instrument, ValidFunctionIsRewrittenOnce) {
  TokenStream out = run("", "fn f(a: u32) { a; }");
  const std::string text = render(out);
  EXPECT_TRUE(out[0].is(Kw::Fn));
  EXPECT_EQ(tree_count(out), 4u);  // fn f (..) {..}
  EXPECT_NE(text.find("\"f\""), std::string::npos) << text;
  EXPECT_EQ(text.find("compile_error"), std::string::npos) << text;
}

TEST(Instrument, CompleteFunctionsTakeThePrecisePath) {
  // Only the complete parse finds the body's inner attributes; they go before the warnings block.
  const std::string inner = render(run("", "fn f() { #![allow(dead_code)] g() }"));
  EXPECT_EQ(inner.rfind("fn f ( ) { #! [ allow ( dead_code ) ] { }", 0), 0u) << inner;
  // An async wrapper is handed to its own rewriting: no fake return for the outer function.
  const std::string wrapper = render(run("", "fn f() -> impl Future<Output = ()> { async move {} }"));
  EXPECT_NE(wrapper.find("__kelvo_instrument_future"), std::string::npos) << wrapper;
  EXPECT_EQ(wrapper.find("__kelvo_attr_fake_return"), std::string::npos) << wrapper;
}

// The output with the delimiters of invisible groups dropped: what it reads as once written out.
TokenStream written_out(const TokenStream& ts) {
  TokenStream out;
  for (const Token& t : ts.tokens()) {
    if ((t.is_open() || t.is_close()) && t.delim() == Delim::None) continue;
    out.push(t);
  }
  return out;
}

TEST(Instrument, FragmentsOfDeclarativeMacrosExpandAsWrittenOut) {
  // `$( ... )$` is an invisible group, as `macro_rules` passes a fragment on; each row
  // must expand exactly like the same text without the groups.
  const struct {
    const char* args;
    const char* item;
  } cases[] = {
      // Parameter names, types and their record kinds; `skip` finds the names.
      {"", "fn f($(x)$: $(u32)$, $((a, b))$: $((u8, Vec<u8>))$, ($(c)$, _): (u8, u8)) {}"},
      {"", "fn f(x: &$(str)$, y: $(&u8)$, z: &$(&$(u8)$)$, Point { x: $(w)$ }: P) {}"},
      {"skip($(x)$, y)", "fn f($(x)$: u8, $(y)$: u8, z: $($(u8)$)$) {}"},
      {"", "fn f(self: $(&Self)$, $(mut m)$: u8) {}"},
      // A parameter's attribute as a `$m:meta`: under `cfg`, it is not recorded.
      {"", "fn f(#[$(cfg(any()))$] a: u8, #[$(allow(unused))$] b: u8) {}"},
      // Return types: the fake return's binding type.
      {"ret", "fn f() -> $(!)$ { loop {} }"},
      {"", "fn f() -> $(impl Display)$ { 1 }"},
      // A body that parses, and one that does not (the speculative way).
      {"", "fn f(x: u8) $({ x })$"},
      {"", "fn f(x: u8) $({ x @ })$"},
      // The async-wrapper shapes.
      {"", "fn f(n: u8) -> P { $(async move { n })$ }"},
      {"", "fn f(n: u8) -> P { Box::pin($(async move { n })$) }"},
      {"", "fn f(n: u8) -> P { $(Box::pin)$(async move { n }) }"},
      {"", "$(pub fn f(n: u8) -> P { async move { n } })$"},
      {"", "fn f(n: u8) -> P $({ Box::pin(async move { n }) })$"},
      {"fields(t = Self::X)",
       "fn f(&self) -> P { async fn inner($(_self)$: $(&$(S)$)$) {} Box::pin(inner(self)) }"},
      // Arguments.
      {"name = $(\"n\")$, target = $(\"t\")$, level = $(\"debug\")$", "fn f() {}"},
      {"$(\"n\")$, target = $(T)$, level = $(2)$", "fn f() {}"},
      {"level = $(Level::DEBUG)$, $(ret)$, $(err(Debug))$", "fn f() -> R { g() }"},
      {"$($(level = $(\"warn\")$)$)$, err($(level = \"info\")$), ret($(Display)$)", "fn f() -> R { g() }"},
      {"$(skip(a))$, fields($(b)$ = 1, c = $(a + 1)$)", "fn f(a: u8) {}"},
      {"parent = $(p.span())$, follows_from = $(causes)$", "fn f() {}"},
      {"$(unknown)$, $(skip_all)$", "fn f(a: u8) {}"},
  };
  for (const auto& c : cases) {
    Invocation made = invocation(c.args, c.item);
    made = {syntax::test::macro_made(made.args), syntax::test::macro_made(made.item)};
    const std::string written_args = render(written_out(made.args));
    const std::string written_item = render(written_out(made.item));
    const std::string expected = render(run(written_args, written_item));
    EXPECT_EQ(render(written_out(instrument(made.args, made.item))), expected) << c.args << " | " << c.item;
    EXPECT_EQ(expected.find("compile_error"), std::string::npos) << expected;
  }
  // A function or body passed on whole comes out written out, the body inside the function.
  for (const char* item : {"$(fn f() -> P { async move {} })$", "fn f() -> P $({ async move {} })$"}) {
    const std::string out = render(instrument(TokenStream(), syntax::test::macro_made(toks(item))));
    EXPECT_EQ(out.find("⟦"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kelvo
