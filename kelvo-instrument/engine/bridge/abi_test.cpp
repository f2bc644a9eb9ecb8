#include "bridge/abi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/buffer_codec.hpp"
#include "platform/lex/render.hpp"
#include "tests/echo/cpp/bridge_echo.h"
#include "tests/echo/cpp/buffer_codec_testing.hpp"
#include "tests/echo/cpp/token_testing.hpp"

namespace kelvo::bridge {
namespace {

// Collects the answer as the shim does, counting the calls.
struct Answer {
  Bytes bytes;
  int calls = 0;
};

void collect(void* ctx, const std::uint8_t* out, std::size_t len) {
  auto* a = static_cast<Answer*>(ctx);
  a->bytes.assign(out, out + len);
  ++a->calls;
}

// Arguments `a`, item `f(x);`: enough to see both streams numbered.
Bytes input_buffer() {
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

}  // namespace
}  // namespace kelvo::bridge
