#include "bridge/abi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/buffer_codec.hpp"
#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "testing/bridge_echo.h"
#include "testing/buffer_codec_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::bridge {
namespace {

// Collects the answer as the shim does, counting the calls.
struct Answer {
  Bytes bytes;
  int calls = 0;
};

void collect(void* ctx, const std::uint8_t* out, std::size_t len) {
  auto* a = static_cast<Answer*>(ctx);
  // assign() replaces earlier bytes, so a second sink call would show in `calls` alone.
  a->bytes.assign(out, out + len);
  ++a->calls;
}

// Arguments `a`, item `f(x);`: enough to see both streams numbered.
Bytes input_buffer() {
  // The zero spans are never written; decoding numbers the tokens by position: a is 1, f 2, the
  // open parenthesis 3, x 4, its close 5 and the semicolon 6.
  TokenStream args, item;
  args.ident("a", 0);
  item.ident("f", 0);
  item.open(Delim::Paren, 0);
  item.ident("x", 0);
  item.close(0);
  item.punct(';', Spacing::Alone, 0);
  return encode_input(args, item);
}

TEST(BridgeAbi, EchoAnswersTheItemInEachMode) {
  Bytes in = input_buffer();
  Result<Input> input = decode_input(in);
  ASSERT_TRUE(input.ok());
  using Kind = OutputRecord::Kind;
  struct Case {
    int mode;
    std::vector<Kind> records;
    const char* tokens;
  } cases[] = {
      {KELVO_ECHO_TOKENS, {Kind::Token, Kind::Token, Kind::Token, Kind::Token, Kind::Token}, "f@2 (@3 x@4 ) ;@6"},
      {KELVO_ECHO_TREES, {Kind::TreeRef}, "f@2 (@3 x@4 ) ;@6"},  // one reference to the three trees
      {KELVO_ECHO_NEW_GROUPS, {Kind::TreeRef, Kind::ContentsRef, Kind::TreeRef}, "f@2 (@cs x@4 ) ;@6"},
  };
  for (const Case& c : cases) {
    Answer a;
    kelvo_bridge_echo(in.data(), in.size(), c.mode, collect, &a);
    EXPECT_EQ(a.calls, 1);
    Result<std::vector<OutputRecord>> recs = read_output(a.bytes);
    ASSERT_TRUE(recs.ok());
    std::vector<Kind> kinds;
    for (const OutputRecord& r : *recs) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.records) << c.mode;
    Result<TokenStream> out = decode_output(a.bytes, *input);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(render_with_spans(*out), c.tokens);
  }
}

// The literal of the one `compile_error!` in an answer.
std::string error_text(const Answer& a) {
  Result<TokenStream> out = decode_output(a.bytes, Input{});
  if (!out) return "undecodable answer";
  for (const Token& t : out->tokens())
    if (t.is_literal()) return std::string(t.text());
  return "no literal in: " + render(*out);
}

TEST(BridgeAbi, MalformedInputAnswersWithAnInternalError) {
  Bytes garbage = {'K', 'L', 'V', 'I', kFormatVersion, 0, 0, 0, 0, 5};
  Bytes ok = input_buffer();
  struct Case {
    const std::uint8_t* data;
    std::size_t len;
    const char* message;
  } cases[] = {
      {garbage.data(), garbage.size(), "malformed token buffer: close without open at byte 10"},
      {nullptr, 4, "malformed token buffer: no data"},
      {nullptr, 0, "malformed token buffer: wrong magic"},
      {ok.data(), ok.size() - 1, "malformed token buffer: unexpected end"},
  };
  for (const Case& c : cases) {
    for (bool expand : {false, true}) {
      Answer a;
      if (expand)
        kelvo_instrument_expand(c.data, c.len, collect, &a);
      else
        kelvo_bridge_echo(c.data, c.len, KELVO_ECHO_TREES, collect, &a);
      EXPECT_EQ(a.calls, 1);
      std::string text = error_text(a);
      EXPECT_EQ(text.rfind(std::string("\"internal error in #[instrument]: ") + c.message, 0), 0u) << text;
    }
  }
}

// One record of an answer as text, with `span` for its span id.
std::string record_text(const OutputRecord& r, SpanId span) {
  return std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(static_cast<int>(r.token)) + " " +
         std::to_string(static_cast<int>(r.delim)) + " " + std::to_string(static_cast<int>(r.spacing)) +
         (r.raw ? " r# " : " ") + std::string(r.text) + " " + std::to_string(r.index) + "+" +
         std::to_string(r.count) + " @" + std::to_string(span);
}

// Bodies that the engine reads go listed, as the shim sends them: the marks of buffer_format.def, wherever they are.
TEST(BridgeAbi, ABodyTheEngineReadsGoesListed) {
  for (const char* item : {"fn f() -> F { async move { 1 } }", "fn f() { g(async { 1 }); }", "fn f() { \"async\" }",
                           "fn f() { #![allow(unused)] x }", "/// d\nfn f() { /// d\n x }", "fn f() {}"}) {
    Result<TokenStream> lexed = lex_tokens(item);
    ASSERT_TRUE(lexed.ok()) << item;
    EXPECT_EQ(render_with_spans(as_the_shim_sends(*lexed)), render_with_spans(*lexed)) << item;
  }
}

// A function whose body the engine does not read (no `async` in it, no inner attribute) gets the same answer
// when the shim sends the body unlisted, as it does: the same records, and span ids that name the same tokens (only the
// closing brace's id differs, as its record moves up).
TEST(BridgeAbi, AnUnlistedBodyGetsTheAnswerOfTheListedOne) {
  struct Case {
    const char* args;
    const char* item;
  } cases[] = {
      {"", "fn f(a: u32, b: &str) -> u32 { let c = a + 1; helper(b, c); c * 2 }"},
      {"err, ret", "pub fn g(x: u8) -> Result<u8, String> { if x > 1 { Ok(x) } else { Err(\"no\".into()) } }"},
      {"level = \"debug\", skip(conn), fields(n = conn.len())", "fn h(conn: &Conn) { conn.run(|c| { c.go(); }); }"},
      {"ret", "async fn a(x: u8) -> u8 { other(x).await + 1 }"},
      {"err", "async fn b(&self) -> Result<(), E> { self.c().await?; Ok(()) }"},
      {"", "fn t<T: Debug, 'a>(t: &'a T) -> impl Debug + 'a where T: Clone { t.clone() }"},
      {"name = \"n\", target = \"t\"", "#[inline] pub(crate) unsafe extern \"C\" fn e(x: i32) { x; }"},
      {"", "fn m(&mut self, (a, b): (u8, u8)) -> &mut u8 { &mut self.n }"},
      {"", "const fn refused() -> u8 { 1 }"},
      {"skip_all", "fn s() { run(); }"},
  };
  for (const Case& c : cases) {
    Result<TokenStream> args = lex_tokens(c.args), item = lex_tokens(c.item);
    ASSERT_TRUE(args.ok() && item.ok()) << c.item;
    const TokenStream unlisted_item = as_the_shim_sends(*item);
    ASSERT_TRUE(unlisted_item[unlisted_item.size() - 2].is_unlisted()) << c.item;
    // Span id of the body's closing brace in each input (ids count from 1 over args, then item).
    const auto listed_close = static_cast<SpanId>(args->size() + item->size());
    const auto unlisted_close = static_cast<SpanId>(args->size() + unlisted_item.size());
    Answer listed, unlisted;
    const Bytes listed_in = encode_input(*args, *item), unlisted_in = encode_input(*args, unlisted_item);
    kelvo_instrument_expand(listed_in.data(), listed_in.size(), collect, &listed);
    kelvo_instrument_expand(unlisted_in.data(), unlisted_in.size(), collect, &unlisted);
    Result<std::vector<OutputRecord>> want = read_output(listed.bytes), got = read_output(unlisted.bytes);
    ASSERT_TRUE(want.ok() && got.ok()) << c.item;
    ASSERT_EQ(want->size(), got->size()) << c.item;
    for (std::size_t i = 0; i < want->size(); ++i) {
      const OutputRecord& g = (*got)[i];
      EXPECT_EQ(record_text(g, g.span == unlisted_close ? listed_close : g.span), record_text((*want)[i], (*want)[i].span))
          << c.item << ", record " << i;
    }
  }
}

}  // namespace
}  // namespace kelvo::bridge
