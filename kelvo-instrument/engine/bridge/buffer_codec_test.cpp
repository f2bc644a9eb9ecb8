/*
 * Runs token streams through the codec in both directions and checks the bytes, the errors and the
 * tokens that come back. Two small streams, three argument tokens and a 26-token function, are
 * encoded and decoded once to give a marked `Input`, and tables of cases then build answers out of
 * its trees and of new tokens. Each answer is encoded, its records are compared as a compact
 * string, and the buffer is decoded again and compared with the answer after its references are
 * resolved. Hand-written byte buffers cover the malformed side. The expected strings carry indices
 * and spans counted over both streams, so a token added to or removed from a fixture shifts
 * numbers in many of them.
 */
#include "bridge/buffer_codec.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridge/buffer_format.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "testing/buffer_codec_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::bridge {
namespace {

// `level = "info"` as the compiler would hand it over (spans are renumbered by
// the codec, so the builders leave them at the call site).
TokenStream args_fixture() {
  // These three tokens take indices 0 to 2 and spans 1 to 3, so item token i has index i + 3 and
  // span i + 4 throughout the tests.
  TokenStream ts;
  ts.ident("level", 0);
  ts.punct('=', Spacing::Alone, 0);
  ts.literal("\"info\"", 0);
  return ts;
}

// fn r#match<'a>(x: &'a str) -> usize { ⟦x⟧.len() }   (an invisible group, as
// a macro's `$x:expr` leaves it)
TokenStream item_fixture() {
  // Positions the cases rely on: the parameter list opens at 6 and closes at 13, the body opens at
  // 17 and closes at 25, the invisible group spans 18 to 20, and the empty call parentheses are 23
  // and 24.
  TokenStream ts;
  ts.ident("fn", 0);
  ts.ident("match", 0, true);
  ts.punct('<', Spacing::Alone, 0);
  ts.punct('\'', Spacing::Joint, 0);
  ts.ident("a", 0);
  ts.punct('>', Spacing::Alone, 0);
  ts.open(Delim::Paren, 0);
  ts.ident("x", 0);
  ts.punct(':', Spacing::Alone, 0);
  ts.punct('&', Spacing::Alone, 0);
  ts.punct('\'', Spacing::Joint, 0);
  ts.ident("a", 0);
  ts.ident("str", 0);
  ts.close(0);
  // Adds two entries, `-` at 14 and `>` at 15, so `usize` is item token 16.
  ts.puncts(Op::RArrow, 0);
  ts.ident("usize", 0);
  ts.open(Delim::Brace, 0);
  ts.open(Delim::None, 0);
  ts.ident("x", 0);
  ts.close(0);
  ts.punct('.', Spacing::Alone, 0);
  ts.ident("len", 0);
  ts.open(Delim::Paren, 0);
  ts.close(0);
  ts.close(0);
  return ts;
}

// The marked input the output tests start from. Going through decode_input matters: it numbers the
// spans and calls mark_call_input, and a range appended from a stream without that mark comes out
// as plain tokens instead of references.
Input decoded_fixture() {
  Result<Input> in = decode_input(encode_input(args_fixture(), item_fixture()));
  // A failed expectation does not leave the function, hence the empty Input below instead of
  // reading the value of an error.
  EXPECT_TRUE(in.ok());
  return in ? std::move(in).value() : Input{};
}

// Output records as text: a reference to one tree is `&index`, to several
// `&index*count`, a contents reference `(&index@span`, a Text record `«text»`,
// a token is rendered with the span the Span records give it.
std::string describe(const Result<Bytes>& buf) {
  // Errors become text as well, so one string comparison covers both the records of an answer and
  // its failure.
  if (!buf) return "error: " + buf.error().message();
  Result<std::vector<OutputRecord>> recs = read_output(*buf);
  if (!recs) return "error: " + recs.error().message();
  std::string out;
  for (const OutputRecord& r : *recs) {
    if (!out.empty()) out += ' ';
    if (r.kind == OutputRecord::Kind::TreeRef) {
      out += '&' + std::to_string(r.index) + (r.count == 1 ? std::string() : '*' + std::to_string(r.count));
    } else if (r.kind == OutputRecord::Kind::Text) {
      out += "«" + std::string(r.text) + "»";
    } else if (r.kind == OutputRecord::Kind::ContentsRef) {
      out += render_token(Token::open(r.delim, r.span)) + '&' + std::to_string(r.index) + '@' + std::to_string(r.span);
    } else {
      TokenStream one;
      // A Close has no Open inside `one`, so it is not appended; the stream staying empty is what
      // selects the word `close` on the next line.
      if (r.token != TokKind::Close) append_token(one, r);
      out += one.empty() ? std::string("close") : render_token(one[0]);
      // For a Close the expected strings hold the span of its Open: after `⟦@22 y@23` the group
      // ends with `close@22`.
      out += '@' + std::to_string(r.span);
    }
  }
  return out;
}

TEST(BridgeInput, RoundTripsEveryTokenKindAndNumbersSpansAcrossBothStreams) {
  // Both fixtures are built with span 0 everywhere, so every number expected here was given by
  // decode_input: the arguments end at 3 and the item goes on from 4.
  Input in = decoded_fixture();
  EXPECT_EQ(render_with_spans(in.args), "level@1 =@2 \"info\"@3");
  EXPECT_EQ(render_with_spans(in.item),
            "fn@4 r#match@5 <@6 '@7 a@8 >@9 (@10 x@11 :@12 &@13 '@14 a@15 str@16 ) -@18>@19 usize@20 "
            "{@21 ⟦@22 x@23 ⟧ .@25 len@26 (@27 ) }");
  // Close entries are numbered too: the shim maps those ids to the closing delimiter.
  EXPECT_EQ(in.item[13].span, 17u);
  // tree_end gives the position just past a tree: the body opens at 17 and its Close is at 25,
  // hence 26.
  EXPECT_EQ(in.item.tree_end(17), 26u);
  EXPECT_TRUE(in.item.balanced());
}

// With an argument count of 0 the first record already belongs to the item, and with a count equal
// to the number of records the item stays empty. Both ends of that split must decode without an
// error.
TEST(BridgeInput, EmptyStreamsAndEmptyArguments) {
  struct Case {
    TokenStream args, item;
    std::size_t args_size, item_size;
  } cases[] = {
      {{}, {}, 0, 0},
      {{}, item_fixture(), 0, 26},
      {args_fixture(), {}, 3, 0},
  };
  for (const Case& c : cases) {
    Result<Input> in = decode_input(encode_input(c.args, c.item));
    ASSERT_TRUE(in.ok()) << in.error().message();
    EXPECT_EQ(in->args.size(), c.args_size);
    EXPECT_EQ(in->item.size(), c.item_size);
    if (c.item_size > 0) {
      // The row that reaches this has no arguments, so its item starts at span 1 rather than at
      // the 4 of the full fixture.
      EXPECT_EQ(in->item[0].span, c.args_size + 1);
    }
  }
}

// Builds an output stream of references to input trees (appended from the
// marked input) and tokens made anew.
struct OutputCase {
  // One row of a table: `build` fills an empty stream, and `records` is what describe must print
  // for its encoding. `build` is a plain function pointer, so its lambdas cannot capture and get
  // the input as a parameter.
  const char* name;
  void (*build)(const Input& in, TokenStream& out);
  const char* records;
};

// In the expected strings `&` is followed by an index counted from 0 and `@` by a span counted
// from 1, so the item's `fn` is `&3` as a reference and `fn@4` as a token. A run counts trees, not
// tokens: the whole item is 11 trees in 26 tokens.
const OutputCase kOutputCases[] = {
    {"unchanged item: one reference to all its top-level trees",
     [](const Input& in, TokenStream& out) { out.append(in.item); },
     "&3*11"},
    {"argument tokens are referenced by their own index",
     [](const Input& in, TokenStream& out) {
       out.append(in.args);
       out.ident("new", kCallSite);
     },
     "&0*3 new@0"},
    {"a changed token breaks its enclosing groups, not its unchanged siblings",
     [](const Input& in, TokenStream& out) {
       // Tokens 0 to 16 are ten trees, the parameter list counting as one, hence `&3*10`. The body
       // is rebuilt around the changed `y`, and the untouched `.`, `len` and `()` at 21 to 24
       // still go out as one run, `&24*3`.
       out.append_range(in.item, 0, 17);
       out.open(Delim::Brace, 21);
       out.open(Delim::None, 22);
       out.ident("y", 23);
       out.close(24);
       out.append_range(in.item, 21, 25);
       out.close(29);
     },
     "&3*10 {@21 ⟦@22 y@23 close@22 &24*3 close@21"},
    {"a group closed under another span is new, around the input group's contents",
     [](const Input& in, TokenStream& out) {
       // Tokens 7 to 12 are everything between the input's parentheses, so the contents go out as
       // a reference to that group, 6 + 3 = 9. Only the span of the Open is written, so the other
       // span on the Close leaves no trace.
       out.open(Delim::Paren, 10);
       out.append_range(in.item, 7, 13);
       out.close(kCallSite);
     },
     "(&9@10"},
    {"a new group of another delimiter around an input group's contents",
     [](const Input& in, TokenStream& out) {
       // The delimiter is written with the contents reference, so brackets can go around what
       // stood in braces: the body is item token 17, index 20.
       out.open(Delim::Bracket, kCallSite);
       out.append_range(in.item, 18, 25);
       out.close(kCallSite);
     },
     "[&20@0"},
    {"a new group around part of an input group's contents, or around nothing",
     [](const Input& in, TokenStream& out) {
       out.open(Delim::Brace, kCallSite);
       // The range stops before the `()` at 23, so the references end short of the input group's
       // Close and referenced_group refuses. The three trees then go out as an ordinary run inside
       // a group written token by token.
       out.append_range(in.item, 18, 23);
       out.close(kCallSite);
       // An empty group has no reference that could name an input group, so it is written as its
       // two tokens.
       out.open(Delim::Paren, kCallSite);
       out.close(kCallSite);
     },
     "{@0 &21*3 close@0 (@0 close@0"},
    {"a token made anew is never a reference, even the same as the input token its span names",
     [](const Input&, TokenStream& out) {
       // What makes a reference is the token's kind, not its span: `fn` with span 4 equals the
       // input's first item token in every respect and is still written as a token.
       out.punct('\'', Spacing::Alone, 7);
       out.ident("fn", 4);
       out.ident("fn", 99);
       out.ident("fn", kCallSite);
     },
     "'@7 fn@4 fn@99 fn@0"},
    {"a copy of the input is not the input: its tokens go one by one",
     [](const Input& in, TokenStream& out) { out.append_range(TokenStream(in.args), 0, 3); },
     "level@1 =@2 \"info\"@3"},
    {"nothing", [](const Input&, TokenStream&) {}, ""},
};

TEST(BridgeOutput, ReferencesAndTheirResolvedTokensDecodeToTheSameStream) {
  Input in = decoded_fixture();
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.name);
    TokenStream out;
    c.build(in, out);
    // encode_output moves from tree to tree with tree_end, so a case must build whole groups.
    ASSERT_TRUE(out.balanced());
    Result<Bytes> with_refs = encode_output(out, in);
    EXPECT_EQ(describe(with_refs), c.records);
    // Replaces each reference by the input tokens it stands for, which gives the stream that both
    // encodings must decode to.
    Result<TokenStream> resolved = resolve_refs(out, in.args, in.item);
    ASSERT_TRUE(resolved.ok()) << resolved.error().message();
    Result<Bytes> plain = encode_output(*resolved, in);
    ASSERT_TRUE(with_refs.ok() && plain.ok());
    Result<std::vector<OutputRecord>> plain_records = read_output(*plain);
    ASSERT_TRUE(plain_records.ok());
    // With the references resolved nothing is left to refer to. Changes of span do not show up as
    // records of their own here, because read_output has already put them into the tokens.
    for (const OutputRecord& r : *plain_records) EXPECT_EQ(r.kind, OutputRecord::Kind::Token);
    for (const Bytes* buf : {&*with_refs, &*plain}) {
      Result<TokenStream> back = decode_output(*buf, in);
      ASSERT_TRUE(back.ok()) << back.error().message();
      EXPECT_EQ(render_with_spans(*back), render_with_spans(*resolved));
      ASSERT_EQ(back->size(), resolved->size());
      for (std::size_t i = 0; i < resolved->size(); ++i) {
        // A Close carries no span (a rebuilt group's is its Open's), and the rendering shows none.
        if (!(*resolved)[i].is_close()) {
          EXPECT_EQ(back->tokens()[i].span, (*resolved)[i].span) << i;
        }
        // The partner links Open and Close, so this checks that groups nest the same way and not
        // just that the tokens match.
        EXPECT_EQ(back->tokens()[i].partner(), (*resolved)[i].partner()) << i;
      }
    }
  }
}

TEST(BridgeOutput, AReferenceToNoTreeOfTheInputIsAnError) {
  Input in = decoded_fixture();
  // The first number is the index and the second the span. The fixture has 29 tokens, so index 29
  // is one too many; index 16 is the `)` with span 17, where no tree starts; index 3 is `fn`,
  // whose span is 4 and not 7.
  const struct {
    const char* what;
    Token ref;
  } cases[] = {
      {"past the input", Token::ref(29, 29)},
      {"a closing delimiter", Token::ref(16, 17)},
      {"another stream's tree: the span differs", Token::ref(3, 7)},
  };
  for (const auto& c : cases) {
    TokenStream out;
    out.push(c.ref);
    // rfind from position 0 can match only at the start, so this is a prefix test; the message
    // goes on with the index, which differs by case.
    EXPECT_EQ(describe(encode_output(out, in)).rfind("error: malformed token buffer: the answer refers to no tree", 0), 0u)
        << c.what;
    Result<TokenStream> resolved = resolve_refs(out, in.args, in.item);
    EXPECT_FALSE(resolved.ok()) << c.what;
  }
}

// `source` lexed, every token at the call site, as the engine's templates make them.
void add_at_call_site(TokenStream& out, std::string_view source) {
  Result<TokenStream> lexed = lex_tokens(source);
  // A fatal assertion returns from this helper only: on a lexing error `out` gets no tokens and
  // the calling test goes on to its own checks.
  ASSERT_TRUE(lexed.ok()) << lexed.error().message();
  for (Token t : lexed->tokens()) {
    t.span = kCallSite;
    out.push(t);
  }
}

// Built like the table above but encoded with TextRuns::All, so that even a single token that can
// go as text makes a Text record. In such a text each token has a space before it unless joint
// punctuation precedes it, which is why the texts start with a space.
const OutputCase kTextCases[] = {
    {"call-site trees, groups included, make one text",
     [](const Input&, TokenStream& out) { add_at_call_site(out, "::core::mem::drop::<u8>(1); { a += -b.0 }"); },
     "« :: core :: mem :: drop ::< u8 > ( 1 ) ; { a += - b . 0 }»"},
    {"input trees and invisible groups end a run; a group that cannot be text holds runs",
     [](const Input& in, TokenStream& out) {
       // `fn` is a reference and cuts the run around it into two texts. The invisible group has no
       // spelling, and the parentheses hold a reference, so both are written as tokens while `a .
       // b` and `c` inside them still become texts.
       add_at_call_site(out, "let x =");
       out.append_range(in.item, 0, 1);
       add_at_call_site(out, ";");
       out.open(Delim::None, kCallSite);
       add_at_call_site(out, "a.b");
       out.close(kCallSite);
       out.open(Delim::Paren, kCallSite);
       add_at_call_site(out, "c");
       out.append_range(in.item, 1, 2);
       out.close(kCallSite);
     },
     "« let x =» &3 « ;» ⟦@0 « a . b» close@0 (@0 « c» &4 close@0"},
    {"joint punctuation is glued to punctuation, a quote to its lifetime's name",
     [](const Input&, TokenStream& out) { add_at_call_site(out, "fn f<'a>(x: &'a u8) -> u8 { x ..= y; a + + b }"); },
     "« fn f < 'a > ( x : & 'a u8 ) -> u8 { x ..= y ; a + + b }»"},
    {"joint punctuation before what is not text, a comment start or `##` is its own record",
     [](const Input& in, TokenStream& out) {
       // Each joint character here is followed by something that would not read back as intended:
       // a reference, a second `/`, a `*`, a second `#`, an identifier, an Open and a Close. It
       // gets a token record, and the token after it can start a text of its own. The `-` also
       // keeps its parentheses from being text.
       out.punct('+', Spacing::Joint, kCallSite);
       out.append_range(in.item, 5, 6);  // `<`, an input token
       out.punct('/', Spacing::Joint, kCallSite);
       out.punct('/', Spacing::Alone, kCallSite);
       out.punct('/', Spacing::Joint, kCallSite);
       out.punct('*', Spacing::Alone, kCallSite);
       out.punct('#', Spacing::Joint, kCallSite);
       out.punct('#', Spacing::Alone, kCallSite);
       out.punct('=', Spacing::Joint, kCallSite);
       out.ident("x", kCallSite);
       out.punct('!', Spacing::Joint, kCallSite);
       out.open(Delim::Paren, kCallSite);
       out.punct('-', Spacing::Joint, kCallSite);
       out.close(kCallSite);
     },
     "+@0 &8 /@0 « /» /@0 « *» #@0 « #» =@0 « x» !@0 (@0 -@0 close@0"},
    {"a quote is text only as the joint start of a lifetime with a plain name",
     [](const Input&, TokenStream& out) {
       // A quote that stands alone is no lifetime. The joint quote before `r#r` is refused because
       // a raw identifier cannot be text itself, and the `+` because gluing it to a quote is ruled
       // out; `'b` passes and is written glued.
       out.punct('\'', Spacing::Alone, kCallSite);
       out.ident("a", kCallSite);
       out.punct('\'', Spacing::Joint, kCallSite);
       out.ident("r", kCallSite, true);
       out.punct('+', Spacing::Joint, kCallSite);
       out.punct('\'', Spacing::Joint, kCallSite);
       out.ident("b", kCallSite);
     },
     "'@0 « a» '@0 r#r@0 +@0 « 'b»"},
    {"raw and non-ASCII identifiers and negative literals are their own records",
     [](const Input&, TokenStream& out) {
       // Three of these tokens fail on their own, so the plain ones between them are left as texts
       // of one token each: `a`, `b`, `c` and `2`.
       add_at_call_site(out, "a r#fn b café c");
       out.literal("-1", kCallSite);
       out.literal("2", kCallSite);
     },
     "« a» r#fn@0 « b» café@0 « c» -1@0 « 2»"},
    {"a literal whose text does not lex back as itself is its own record",
     [](const Input&, TokenStream& out) {
       // The byte 0xff and the unclosed string do not lex as one literal, and `1 2` lexes as two
       // tokens, so comparing a literal's text with its lexed form fails for all three. Only `"a"`
       // goes as text, without a call to the lexer.
       out.literal("\xff", kCallSite);
       out.literal("\"a\"", kCallSite);
       out.literal("\"open", kCallSite);
       out.literal("1 2", kCallSite);
     },
     "\xff@0 « \"a\"» \"open@0 1 2@0"},
};

TEST(BridgeOutput, CallSiteRunsGoAsTextThatLexesBackToTheSameTokens) {
  Input in = decoded_fixture();
  for (const OutputCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    TokenStream out;
    c.build(in, out);
    ASSERT_TRUE(out.balanced());
    Result<Bytes> buf = encode_output(out, in, TextRuns::All);
    EXPECT_EQ(describe(buf), c.records);
    ASSERT_TRUE(buf.ok());
    Result<TokenStream> back = decode_output(*buf, in);
    ASSERT_TRUE(back.ok()) << back.error().message();
    Result<TokenStream> resolved = resolve_refs(out, in.args, in.item);
    ASSERT_TRUE(resolved.ok());
    const TokenStream& plain = *resolved;
    EXPECT_EQ(render_with_spans(*back), render_with_spans(plain));
    ASSERT_EQ(back->size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // The attributes are compared one by one because a text has to bring back each token's
      // spacing, raw flag and group partner through the lexer, where a missing or extra space
      // would change them.
      const Token &a = (*back)[i], &b = plain[i];
      EXPECT_TRUE(a.kind == b.kind && a.text() == b.text() && a.raw() == b.raw() && a.spacing() == b.spacing() &&
                  a.delim() == b.delim() && a.partner() == b.partner())
          << i << ": " << render_token(a) << " vs " << render_token(b);
      if (!b.is_close()) {
        EXPECT_EQ(a.span, b.span) << i;
      }
    }
  }
}

TEST(BridgeOutput, AsTheShimTakesThemOnlyRunsOfFourTokensOrMoreGoAsText) {
  Input in = decoded_fixture();
  TokenStream out;
  // The runs here have 3, 5 and 2 tokens against a minimum of 4, so only `let x = 1 ;` becomes a
  // text. `y` and `,` carry span 7, which a text cannot express, and so they also separate the
  // second run from the third.
  add_at_call_site(out, "a + b");
  out.append_range(in.item, 0, 1);
  add_at_call_site(out, "let x = 1;");
  out.ident("y", 7);
  out.punct(',', Spacing::Alone, 7);
  add_at_call_site(out, "()");
  Result<Bytes> buf = encode_output(out, in, TextRuns::Long);
  EXPECT_EQ(describe(buf), "a@0 +@0 b@0 &3 « let x = 1 ;» y@7 ,@7 (@0 close@0");
  ASSERT_TRUE(buf.ok());
  Result<TokenStream> back = decode_output(*buf, in);
  Result<TokenStream> resolved = resolve_refs(out, in.args, in.item);
  ASSERT_TRUE(back.ok() && resolved.ok());
  EXPECT_EQ(render_with_spans(*back), render_with_spans(*resolved));
}

// The list holds ints so that characters, byte values and `kFormatVersion + 1` can stand side by
// side; each is stored as one byte.
Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}
// A buffer of the given direction: its header, then `body`.
Bytes input_buf(std::initializer_list<int> body) {
  // Four magic bytes and the version, then the body, which in this direction has to begin with the
  // argument count as four bytes, lowest first: `1, 0, 0, 0` is one argument token.
  Bytes b = bytes({'K', 'L', 'V', 'I', kFormatVersion});
  Bytes rest = bytes(body);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}
Bytes output_buf(std::initializer_list<int> body) {
  // An answer has no count: its first record follows the version directly.
  Bytes b = bytes({'K', 'L', 'V', 'O', kFormatVersion});
  Bytes rest = bytes(body);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// `message` is a part of the expected error, enough to tell which check refused the buffer.
struct MalformedCase {
  const char* what;
  Bytes buf;
  const char* message;
};

// A template because the two decoders return results of different types. The assertion leaves only
// this call, so the remaining rows of a table still run.
template <class T>
void expect_malformed(const MalformedCase& c, const Result<T>& r) {
  ASSERT_FALSE(r.ok()) << c.what;
  EXPECT_NE(r.error().message().find(c.message), std::string::npos) << c.what << ": " << r.error().message();
  EXPECT_EQ(r.error().message().rfind("malformed token buffer: ", 0), 0u) << c.what;
}

TEST(BridgeInput, MalformedBuffersAreErrors) {
  // After the count each record is a tag byte and its fields. In the raw flag row, 1 is an
  // identifier, 2 the flag, which may only be 0 or 1, then the length 1 in four bytes and `a`. In
  // the row across the two streams the count is 1, so the group is still open when the arguments
  // end, and the error comes before the closing 5 is read.
  const MalformedCase cases[] = {
      {"empty", {}, "wrong magic"},
      {"output magic", output_buf({0, 0, 0, 0}), "wrong magic"},
      {"version", bytes({'K', 'L', 'V', 'I', kFormatVersion + 1, 0, 0, 0, 0}), "unknown version"},
      {"no argument count", input_buf({0, 0}), "unexpected end"},
      {"unknown tag", input_buf({0, 0, 0, 0, 11}), "unknown record tag"},
      {"tree reference", input_buf({0, 0, 0, 0, 6, 0, 0, 0, 0, 1, 0, 0, 0}), "tree reference in input"},
      {"span", input_buf({0, 0, 0, 0, 9, 0, 0, 0, 0}), "span in input"},
      {"contents reference", input_buf({0, 0, 0, 0, 7, 0, 0, 0, 0, 0}), "contents reference in input"},
      {"text", input_buf({0, 0, 0, 0, 8, 1, 0, 0, 0, 'a'}), "text in input"},
      {"text past the end", input_buf({0, 0, 0, 0, 3, 5, 0, 0, 0, 'a'}), "text runs past the end"},
      {"huge text length", input_buf({0, 0, 0, 0, 3, 255, 255, 255, 255}), "text runs past the end"},
      {"empty ident", input_buf({0, 0, 0, 0, 1, 0, 0, 0, 0, 0}), "empty identifier"},
      {"empty literal", input_buf({0, 0, 0, 0, 3, 0, 0, 0, 0}), "empty literal"},
      {"raw flag", input_buf({0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 'a'}), "bad raw flag"},
      {"punct char", input_buf({0, 0, 0, 0, 2, 'a', 0}), "bad punctuation character"},
      {"punct nul", input_buf({0, 0, 0, 0, 2, 0, 0}), "bad punctuation character"},
      {"spacing", input_buf({0, 0, 0, 0, 2, '+', 2}), "bad spacing"},
      {"delimiter", input_buf({0, 0, 0, 0, 4, 4}), "bad delimiter"},
      {"close without open", input_buf({0, 0, 0, 0, 5}), "close without open"},
      {"group not closed", input_buf({0, 0, 0, 0, 4, 0}), "group not closed"},
      {"group across the two streams", input_buf({1, 0, 0, 0, 4, 0, 5}), "argument stream not balanced"},
      {"argument count too large", input_buf({2, 0, 0, 0, 2, '+', 0}), "fewer records than argument"},
      {"unlisted contents outside a group", input_buf({0, 0, 0, 0, 10}), "not alone in a brace group"},
      {"unlisted contents in parentheses", input_buf({0, 0, 0, 0, 4, 0, 10, 5}), "not alone in a brace group"},
      {"unlisted contents after a token", input_buf({0, 0, 0, 0, 4, 1, 2, '+', 0, 10, 5}), "not alone in a brace group"},
      {"a token after unlisted contents", input_buf({0, 0, 0, 0, 4, 1, 10, 2, '+', 0, 5}), "not alone in their group"},
      {"a group after unlisted contents", input_buf({0, 0, 0, 0, 4, 1, 10, 4, 1, 5, 5}), "not alone in their group"},
  };
  for (const MalformedCase& c : cases) expect_malformed(c, decode_input(c.buf));
}

TEST(BridgeInput, EveryTruncationFailsOrYieldsFewerTokens) {
  Bytes full = encode_input(args_fixture(), item_fixture());
  // A cut inside a record, a group or the arguments must fail, while a cut between top-level item
  // trees is a valid shorter input: ending after `usize` leaves 3 + 17 = 20 tokens. The full
  // buffer, with its 29, is left out of the loop.
  for (std::size_t n = 0; n < full.size(); ++n) {
    Result<Input> in = decode_input(ByteView(full.data(), n));
    if (in) {
      EXPECT_LT(in->size(), 29u) << n;
    }
  }
}

TEST(BridgeOutput, MalformedAnswersAreErrors) {
  Input in = decoded_fixture();
  // Indices are those of the fixture: 16 is the `)` of the parameter list, 20 is the body and the
  // last top-level tree, so asking for two trees from there runs out, and 3 is `fn`, which has no
  // contents to refer to.
  const MalformedCase cases[] = {
      {"input magic", input_buf({}), "wrong magic"},
      {"span without its id", output_buf({9, 1, 0}), "unexpected end"},
      {"reference past the input", output_buf({6, 29, 0, 0, 0, 1, 0, 0, 0}), "bad tree reference"},
      {"reference to a close", output_buf({6, 16, 0, 0, 0, 1, 0, 0, 0}), "bad tree reference"},
      {"references past the input's last tree", output_buf({6, 20, 0, 0, 0, 2, 0, 0, 0}), "bad tree reference"},
      {"reference to no trees", output_buf({6, 3, 0, 0, 0, 0, 0, 0, 0}), "empty tree reference"},
      {"reference without its count", output_buf({6, 3, 0, 0, 0}), "unexpected end"},
      {"contents of a token", output_buf({7, 0, 3, 0, 0, 0}), "bad contents reference"},
      {"contents past the input", output_buf({7, 0, 29, 0, 0, 0}), "bad contents reference"},
      {"contents reference without its index", output_buf({7, 0, 9, 0}), "unexpected end"},
      {"close without open", output_buf({5}), "close without open"},
      {"group not closed", output_buf({4, 1}), "group not closed"},
      {"text that does not lex", output_buf({8, 2, 0, 0, 0, ' ', '('}), "text does not lex"},
      {"text past the end", output_buf({8, 3, 0, 0, 0, ' ', 'a'}), "text runs past the end"},
      {"unlisted contents", output_buf({10}), "unlisted contents in output"},
  };
  for (const MalformedCase& c : cases) expect_malformed(c, decode_output(c.buf, in));
}

// `f { ⟪unlisted⟫ }`: the body's contents are one input tree, which goes out by reference, never as tokens.
TEST(BridgeInput, UnlistedContentsAreOneTreeThatGoesOutOnlyByReference) {
  // No arguments, then the identifier `f` (not raw, length 1), an opening brace, the unlisted
  // contents and the Close. The contents are token 2 with span 3, alone in their braces as
  // decode_input demands.
  Result<Input> in = decode_input(input_buf({0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 'f', 4, 1, 10, 5}));
  ASSERT_TRUE(in.ok()) << in.error().message();
  EXPECT_EQ(render_with_spans(in->item), "f@1 {@2 ⟪unlisted⟫@3 }");
  struct Case {
    const char* what;
    void (*build)(const Input&, TokenStream&);
    const char* records;
  } cases[] = {
      {"the contents in a new group", [](const Input& in, TokenStream& out) {
         // Braces around exactly the contents of the input's group, whose Open is token 1, give a
         // contents reference to 1.
         out.open(Delim::Brace, kCallSite);
         out.append_range(in.item, 2, 3);
         out.close(kCallSite);
       }, "{&1@0"},
      {"the contents among other tokens", [](const Input& in, TokenStream& out) {
         // Outside a group of its own the tree is still named by its own index, 2.
         out.ident("g", kCallSite);
         out.append_range(in.item, 2, 3);
       }, "g@0 &2"},
      {"the contents copied", [](const Input& in, TokenStream& out) { out.append_copy(in.item, 2, 3); },
       "error: malformed token buffer: the answer copies unlisted contents instead of referring to them"},
  };
  for (const Case& c : cases) {
    TokenStream out;
    c.build(*in, out);
    // The copied row expects an error: append_copy puts the unlisted token itself into the answer
    // instead of a reference, and encode_output has no record to write for it.
    EXPECT_EQ(describe(encode_output(out, *in)), c.records) << c.what;
  }
}

}  // namespace
}  // namespace kelvo::bridge
