// Fuzzes the macro's entry with arbitrary invocations.
//
// Two ways of reading the input bytes, chosen by KELVO_FUZZ_MODE=text|trees
// (unset: the first byte's low bit chooses):
//  - text: the first line is the argument text, the rest the item text; both
//    are lexed (inputs that do not lex are skipped);
//  - trees: the bytes drive a small builder of token trees, so shapes the
//    lexer never makes are reached too: invisible groups, deep nesting,
//    negative literals, call-site and repeated spans.
// Whatever the input, the output must be a well-formed stream (every group
// closed, partner offsets and delimiters agreeing, one-character punctuation
// from Rust's set, made identifiers and literals that lex back as themselves),
// carry only spans of the input or the call site, and never be the report of
// an internal fault; with the input marked as the call's, its references must
// resolve to that same output. The same input also goes through the C ABI as
// the shim sends it (a body the engine will not read unlisted), and the answer
// must be one the shim takes: every record one it can turn into the
// compiler's tokens, as kelvo-instrument/src/bridge.rs does. Anything else
// aborts with a message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/abi.h"
#include "bridge/buffer_codec.hpp"
#include "platform/lex/diagnostics.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/lex/lexer.hpp"
#include "platform/lex/raw_form.hpp"
#include "platform/lex/render.hpp"
#include "platform/lex/token.hpp"
#include "src/lib/instrument.hpp"
#include "testing/buffer_codec_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

[[noreturn]] void fail(const char* what, const TokenStream& out) {
  std::fprintf(stderr, "instrument fuzzer: %s\noutput: %s\n", what, render_with_spans(out).c_str());
  std::abort();
}

constexpr std::string_view kPunctChars = vocab::kPunctChars;

// A token the engine made itself (its text is no input token's) must be one the lexer would make
// from that text: generated literals are escaped right, generated identifiers are identifiers.
bool relexes(TokKind kind, std::string_view text, bool raw) {
  Result<TokenStream> r = lex_tokens(raw ? "r#" + std::string(text) : std::string(text));
  return r && r->size() == 1 && (*r)[0].kind == kind && (*r)[0].text() == text && (*r)[0].raw() == raw;
}

// The engine's own report of a caught exception: the only literal it makes with this start, the
// internal error's words before what went wrong.
bool is_internal_fault_report(const Token& t) {
  static const std::string kStart = "\"" + diagnostic<Diag::InternalError>("");
  return t.is_literal() && t.span == kCallSite && t.text().rfind(kStart, 0) == 0;
}

void check_output(const TokenStream& in_args, const TokenStream& in_item, const TokenStream& out) {
  if (!out.balanced()) fail("a group is left open", out);
  std::set<SpanId> spans{kCallSite};
  std::set<std::string> texts;
  for (const TokenStream* in : {&in_args, &in_item}) {
    for (const Token& t : in->tokens()) {
      spans.insert(t.span);
      texts.insert(std::string(t.text()));
    }
  }
  const std::vector<Token>& toks = out.tokens();
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (spans.count(t.span) == 0) fail("a span that names no input token", out);
    switch (t.kind) {
      case TokKind::Open:
        if (t.partner() == 0 || i + t.partner() >= toks.size()) fail("an opening partner offset out of range", out);
        open.push_back(i);
        break;
      case TokKind::Ref: fail("a reference left unresolved", out);
      case TokKind::Unlisted: fail("unlisted contents in an answer to source text", out);
      case TokKind::Close:
        if (open.empty() || open.back() + t.partner() != i) fail("a closing delimiter without its opening", out);
        if (toks[open.back()].partner() != t.partner() || toks[open.back()].delim() != t.delim()) {
          fail("group delimiters disagree", out);
        }
        open.pop_back();
        break;
      case TokKind::Punct:
        if (t.text().size() != 1 || !is_punct_char(t.text()[0])) {
          fail("punctuation that is not one Rust punctuation character", out);
        }
        break;
      case TokKind::Ident:
      case TokKind::Literal:
        if (texts.count(std::string(t.text())) == 0 && !relexes(t.kind, t.text(), t.raw())) {
          fail("a made token that does not lex back as itself", out);
        }
        if (is_internal_fault_report(t)) fail("an internal fault", out);
        break;
    }
  }
  if (!open.empty()) fail("a group is left open", out);
}

[[noreturn]] void fail_answer(const char* what, std::string_view detail, const TokenStream& args,
                             const TokenStream& item) {
  std::fprintf(stderr, "instrument fuzzer: an answer the shim refuses: %s: %.*s\nargs: %s\nitem: %s\n", what,
               static_cast<int>(detail.size()), detail.data(), render_with_spans(args).c_str(),
               render_with_spans(item).c_str());
  std::abort();
}

// Whether the shim makes an identifier of the record's text: ASCII text by its own test (a word, and
// none of the words that have no raw form when raw), other text when the compiler lexes it back as
// that one identifier.
bool shim_takes_ident(std::string_view text, bool raw) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return !text.empty() && !(raw && has_no_raw_form(text));
  }
  return relexes(TokKind::Ident, text, raw);
}

// Whether the compiler parses the text as one literal: a number may have a `-` glued before it.
bool shim_takes_literal(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  Result<TokenStream> lexed = lex_tokens(text);
  return lexed && lexed->size() == 1 && (*lexed)[0].is_literal() && (*lexed)[0].text() == text &&
         (!negative || (text[0] >= '0' && text[0] <= '9'));
}

extern "C" void collect_answer(void* ctx, const std::uint8_t* out, std::size_t len) {
  static_cast<bridge::Bytes*>(ctx)->assign(out, out + len);
}

// The call as the shim makes it, and its answer read as the shim reads it.
void run_as_the_shim(const TokenStream& args, const TokenStream& item) {
  const bridge::Bytes in = bridge::encode_input(args, bridge::as_the_shim_sends(item));
  bridge::Bytes answer;
  kelvo_instrument_expand(in.data(), in.size(), collect_answer, &answer);
  if (answer.empty()) fail_answer("no answer", "", args, item);
  Result<bridge::Input> input = bridge::decode_input(in);
  if (!input) fail_answer("the input it sent", input.error().message(), args, item);
  Result<std::vector<bridge::OutputRecord>> records = bridge::read_output(answer);
  if (!records) fail_answer("records", records.error().message(), args, item);
  for (const bridge::OutputRecord& rec : *records) {
    if (rec.span > input->size()) fail_answer("a span id out of range", std::to_string(rec.span), args, item);
    if (rec.kind == bridge::OutputRecord::Kind::Text && !lex_tokens(rec.text)) fail_answer("text", rec.text, args, item);
    if (rec.kind != bridge::OutputRecord::Kind::Token) continue;
    if (rec.token == TokKind::Ident && !shim_takes_ident(rec.text, rec.raw))
      fail_answer(rec.raw ? "a raw identifier" : "an identifier", rec.text, args, item);
    if (rec.token == TokKind::Literal && !shim_takes_literal(rec.text)) fail_answer("a literal", rec.text, args, item);
  }
  Result<TokenStream> decoded = bridge::decode_output(answer, *input);
  if (!decoded) fail_answer("references", decoded.error().message(), args, item);
  for (const Token& t : decoded->tokens()) {
    if (is_internal_fault_report(t)) fail_answer("an internal fault", t.text(), args, item);
  }
}

// Once with the input marked as the call's, so that the answer refers to it: its references
// must resolve, to just the answer of the same call without them.
void run(TokenStream args, TokenStream item) {
  run_as_the_shim(args, item);
  const TokenStream plain = instrument(args, item);
  check_output(args, item, plain);
  mark_call_input(args, item);
  const TokenStream out = instrument(args, item);
  Result<TokenStream> resolved = resolve_refs(out, args, item);
  if (!resolved) fail("a reference to no tree of the input", out);
  if (render_with_spans(*resolved) != render_with_spans(plain)) fail("references resolve to another answer", out);
}

// The item's spans follow the arguments', as two token streams of one file would.
void fuzz_text(std::string_view bytes) {
  const std::size_t nl = bytes.find('\n');
  const std::string_view args_text = nl == std::string_view::npos ? bytes : bytes.substr(0, nl);
  const std::string_view item_text = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
  LexResult args = lex(args_text);
  LexResult item = lex(item_text);
  if (!std::holds_alternative<Lexed>(args) || !std::holds_alternative<Lexed>(item)) return;
  const TokenStream& a = std::get<Lexed>(args).tokens;
  TokenStream shifted;
  for (Token t : std::get<Lexed>(item).tokens.tokens()) {
    t.span += static_cast<SpanId>(a.size());
    shifted.push(t);
  }
  run(a, shifted);
}

constexpr std::string_view kWords[] = {
    "fn", "async", "await", "move", "const", "unsafe", "extern", "pub", "crate", "self", "Self", "super",
    "impl", "dyn", "where", "for", "let", "mut", "ref", "return", "if", "else", "match", "loop", "in", "as",
    "default", "union", "macro_rules", "Box", "pin", "Pin", "Future", "Output", "Result", "Ok", "Err",
    "Option", "instrument", "level", "name", "target", "parent", "follows_from", "skip", "skip_all",
    "fields", "err", "ret", "Debug", "Display", "trace", "debug", "info", "warn", "error", "x", "y", "T",
    "u8", "str", "_", "true", "Vec", "String", "Some", "None", "new", "len", "clone", "iter", "a", "b",
};
constexpr std::string_view kLiterals[] = {
    "0", "1u8", "-1", "1.5", "\"s\"", "\"a\\\"b\"", "r#\"raw\"#", "b\"x\"", "'c'", "b'x'", "\"info\"", "5",
};
constexpr std::size_t kMaxNesting = 4096;
constexpr Delim kDelims[] = {Delim::Paren, Delim::Brace, Delim::Bracket, Delim::None};

class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  bool done() const { return pos_ >= b_.size(); }
  std::uint8_t next() { return done() ? 0 : static_cast<std::uint8_t>(b_[pos_++]); }

 private:
  std::string_view b_;
  std::size_t pos_ = 0;
};

template <typename T, std::size_t N>
const T& pick(const T (&table)[N], Bytes& in) {
  return table[in.next() % N];
}

// Each byte is one step of the builder; the byte after it, when needed, picks what to add.
void fuzz_trees(std::string_view bytes) {
  Bytes in(bytes);
  TokenStream streams[2];
  std::size_t depth[2] = {0, 0};
  int cur = 0;  // 0: arguments, 1: item
  SpanId next_span = 1;
  bool call_site = false;
  while (!in.done()) {
    TokenStream& ts = streams[cur];
    const std::uint8_t op = in.next() % 16;
    const SpanId span = call_site ? kCallSite : next_span++;
    call_site = false;
    switch (op) {
      case 0: case 1: case 2: case 3:
        ts.ident(pick(kWords, in), span);
        break;
      case 4:
        ts.ident(pick(kWords, in), span, true);
        break;
      case 5: case 6: case 7: {
        const std::uint8_t b = in.next();
        ts.punct(kPunctChars[(b >> 1) % kPunctChars.size()], (b & 1) ? Spacing::Joint : Spacing::Alone, span);
        break;
      }
      case 8:
        ts.literal(pick(kLiterals, in), span);
        break;
      case 9: case 10:
        if (depth[cur] < kMaxNesting) {
          ts.open(pick(kDelims, in), span);
          ++depth[cur];
        }
        break;
      case 11: case 12:
        if (depth[cur] > 0) {
          ts.close(span);
          --depth[cur];
        }
        break;
      case 13:
        cur = 1;
        break;
      case 14: {
        // Nesting far deeper than a few bytes could build one group at a time (up to a bound:
        // past the parser's own depth limit, more only slows the run down).
        const std::size_t n = std::min<std::size_t>(std::size_t{in.next()} * 8, kMaxNesting - depth[cur]);
        const Delim d = pick(kDelims, in);
        for (std::size_t i = 0; i < n; ++i) ts.open(d, next_span++);
        depth[cur] += n;
        break;
      }
      case 15:
        call_site = true;
        break;
    }
  }
  for (int s = 0; s < 2; ++s) {
    for (; depth[s] > 0; --depth[s]) streams[s].close(next_span++);
  }
  run(streams[0], streams[1]);
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const char* mode = std::getenv("KELVO_FUZZ_MODE");
  bool trees = false;
  if (mode && std::strcmp(mode, "trees") == 0) {
    trees = true;
  } else if (!mode || std::strcmp(mode, "text") != 0) {
    if (bytes.empty()) return 0;
    trees = (bytes[0] & 1) != 0;
    bytes.remove_prefix(1);
  }
  if (trees) {
    kelvo::fuzz_trees(bytes);
  } else {
    kelvo::fuzz_text(bytes);
  }
  return 0;
}
