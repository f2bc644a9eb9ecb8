/*
 * Drives the two bridge entry points through their callback and checks the bytes that come back.
 * `collect` stores each answer in the `Answer` passed as context, and the codec then decodes it. A
 * well-formed buffer must return the same item, a broken one a decodable stream that carries an
 * error literal. Either way, exactly one callback is expected.
 */
#include "bridge/abi.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/buffer_codec.hpp"
#include "platform/lex/render.hpp"

namespace kelvo::bridge {
namespace {

// Collects the answer as the shim does, counting the calls.
struct Answer {
  Bytes bytes;
  int calls = 0;
};

void collect(void* ctx, const std::uint8_t* out, std::size_t len) {
  auto* a = static_cast<Answer*>(ctx);
  // `assign` replaces earlier bytes, so a second callback would go unnoticed without the counter.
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

TEST(BridgeAbi, EchoAnswersTheItemWithOrWithoutTreeReferences) {
  Bytes in = input_buffer();
  Result<Input> input = decode_input(in);
  ASSERT_TRUE(input.ok());
  for (int refs : {0, 1}) {
    Answer a;
    kelvo_bridge_echo(in.data(), in.size(), refs, collect, &a);
    EXPECT_EQ(a.calls, 1);
    Result<std::vector<OutputRecord>> recs = read_output(a.bytes);
    ASSERT_TRUE(recs.ok());
    // With references, `f`, the group `(x)` and `;` take one record each; without them, the five
    // tokens do.
    EXPECT_EQ(recs->size(), refs ? 3u : 5u);
    EXPECT_EQ(recs->front().is_ref, refs == 1);
    Result<TokenStream> out = decode_output(a.bytes, *input);
    ASSERT_TRUE(out.ok());
    // Numbering starts at 1 with the argument `a`, so `f` gets 2 and `;` gets 6, the closing
    // parenthesis taking 5.
    EXPECT_EQ(render_with_spans(*out), "f@2 (@3 x@4 ) ;@6");
  }
}

// The literal of the one `compile_error!` in an answer.
std::string error_text(const Answer& a) {
  Result<TokenStream> out = decode_output(a.bytes, Input{});
  if (!out) return "undecodable answer";
  for (const Token& t : out->tokens())
    if (t.is_literal()) return t.text;
  return "no literal in: " + render(*out);
}

TEST(BridgeAbi, MalformedInputAnswersWithAnInternalError) {
  Bytes garbage = {'K', 'L', 'V', 'I', 1, 0, 0, 0, 0, 5};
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
        kelvo_bridge_echo(c.data, c.len, 1, collect, &a);
      EXPECT_EQ(a.calls, 1);
      std::string text = error_text(a);
      // A prefix test: the literal keeps its opening quote, and text after the message is allowed.
      EXPECT_EQ(text.rfind(std::string("\"internal error in #[instrument]: ") + c.message, 0), 0u) << text;
    }
  }
}

}  // namespace
}  // namespace kelvo::bridge
