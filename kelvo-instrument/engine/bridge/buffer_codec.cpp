#include "bridge/buffer_codec.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/buffer_io.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/lex/lexer.hpp"

namespace kelvo::bridge {
namespace {

// Plain loops here and below: the macro crate builds the engine unoptimised,
// where every lambda of an algorithm is a call per character.

// Whether punctuation `t` at the call site, before `next` (null unless that
// can go as text itself), parses back from text with its spacing: joint
// punctuation is written glued to what follows. The characters are compared
// in place (is_punct), with no call for the token's text.
[[gnu::always_inline]] inline bool punct_as_text(const Token& t, const Token* next) {
  if (t.is_punct('\'')) return t.spacing() == Spacing::Joint && next != nullptr && next->is_ident();
  if (t.spacing() == Spacing::Alone) return true;
  if (next == nullptr || !next->is_punct()) return false;
  // A quote would start a lifetime; `//` and `/*` a comment; `##` is reserved.
  return !next->is_punct('\'') && !(t.is_punct('/') && (next->is_punct('/') || next->is_punct('*'))) &&
         !(t.is_punct('#') && next->is_punct('#'));
}

// A string literal of printable ASCII that needs no escape, or a plain decimal
// number: what the engine writes itself, and what lexes back as that one
// literal without asking the lexer.
bool is_plain_literal(std::string_view s) {
  if (s[0] >= '0' && s[0] <= '9') {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  }
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < s.size(); ++i)
    if (s[i] < ' ' || s[i] > '~' || s[i] == '"' || s[i] == '\\') return false;
  return true;
}

// Whether a literal's text lexes back as that one literal. Input literals are
// the compiler's own, but a buffer may carry any text; such a literal stays a
// literal record rather than text that would not parse.
bool literal_as_text(const Token& t) {
  std::string_view s = t.text();
  if (s.empty() || s[0] == '-') return false;
  if (is_plain_literal(s)) return true;
  Result<TokenStream> lexed = lex_tokens(s);
  return lexed && lexed->size() == 1 && (*lexed)[0].is_literal() && (*lexed)[0].text() == s;
}

// Storage for counts that are all written before they are read: not cleared
// first, which -Og does element by element.
class Counts {
 public:
  explicit Counts(std::size_t n) : n_(n), at_(std::allocator<std::uint32_t>().allocate(n)) {}
  ~Counts() { std::allocator<std::uint32_t>().deallocate(at_, n_); }
  Counts(const Counts&) = delete;
  Counts& operator=(const Counts&) = delete;
  std::uint32_t* get() const { return at_; }

 private:
  std::size_t n_;
  std::uint32_t* at_;
};

// count[k]: how many of output tokens [k, n) cannot go in a Text record, so
// that a tree can exactly when the count does not change across it; `count`
// has room for n + 1. A Close can when its Open can: the span of a group is its
// Open's. Counted from the end, in the one pass that must go backwards anyway
// (punctuation looks at the token after it). The running count and whether the
// token after can go as text stay in locals.
void count_untextable(const TokenStream& out, std::uint32_t* count) {
  const std::size_t n = out.size();
  const Token* toks = out.tokens().data();
  std::uint32_t untextable = 0;
  bool next_ok = false;  // none after the last
  for (std::size_t j = n; j-- > 0;) {
    const Token& t = toks[j];
    bool ok = false;
    if (t.kind == TokKind::Close) {
      ok = true;
    } else if (t.span == kCallSite) {
      switch (t.kind) {
        case TokKind::Ref:
        case TokKind::Unlisted: break;
        // A keyword's spelling is a plain word: only other identifiers need the scan.
        case TokKind::Ident:
          ok = t.known_plain_word() || (!t.raw() && (t.kw != Kw::None || is_plain_ascii_word(t.text())));
          break;
        case TokKind::Literal: ok = literal_as_text(t); break;
        case TokKind::Open: ok = t.delim() != Delim::None; break;
        case TokKind::Punct: ok = punct_as_text(t, next_ok ? &toks[j + 1] : nullptr); break;
        case TokKind::Close: break;
      }
    }
    if (!ok) ++untextable;
    count[j] = untextable;
    next_ok = ok;
  }
  count[n] = 0;
}

// Writes output tokens [begin, end), which can all go as text, as one Text record.
void write_text(Writer& w, const Token* toks, std::size_t begin, std::size_t end) {
  static constexpr char kOpen[] = "({[", kClose[] = ")}]";
  w.tag(Tag::Text);
  const std::size_t at = w.open_text();
  bool glued = false;
  for (std::size_t k = begin; k < end; ++k) {
    const Token& t = toks[k];
    if (!glued) w.u8(' ');
    glued = false;
    switch (t.kind) {
      case TokKind::Open: w.u8(static_cast<std::uint8_t>(kOpen[static_cast<int>(t.delim())])); break;
      case TokKind::Close: w.u8(static_cast<std::uint8_t>(kClose[static_cast<int>(t.delim())])); break;
      case TokKind::Punct:
        // One character: a store, not a copy.
        glued = t.spacing() == Spacing::Joint;
        w.u8(static_cast<std::uint8_t>(t.punct_char()));
        break;
      default: w.bytes(t.text()); break;
    }
  }
  w.close_text(at);
}

// The end of the run of trees that can go as text from output token `i` on.
std::size_t text_run_end(const TokenStream& out, const std::uint32_t* count, std::size_t i) {
  while (i < out.size() && out[i].kind != TokKind::Close) {
    const std::size_t end = out.tree_end(i);
    if (count[end] != count[i]) break;
    i = end;
  }
  return i;
}

// When output tokens (open, close) exclusive are references to exactly the
// trees of one input group's contents, the index of that group's Open.
std::optional<std::uint32_t> referenced_group(const TokenStream& out, const Input& input, std::size_t open,
                                           std::size_t close) {
  if (open + 1 == close || !out[open + 1].is_ref() || out[open + 1].partner() == 0) return std::nullopt;
  const std::uint32_t group = out[open + 1].partner() - 1;
  std::size_t off = 0;
  const TokenStream* s = locate_input(input.args, input.item, group, off);
  if (s == nullptr || !(*s)[off].is_open()) return std::nullopt;
  std::size_t next = off + 1;  // the input tree the next reference must name
  for (std::size_t k = open + 1; k < close; ++k) {
    const Token& r = out[k];
    if (!r.is_ref() || r.partner() != group + (next - off) || r.span != (*s)[next].span) return std::nullopt;
    next = s->tree_end(next);
  }
  return next == off + (*s)[off].partner() ? std::optional<std::uint32_t>(group) : std::nullopt;
}

// How many references from output token `i` on name consecutive trees of one
// input stream (at least 1), or 0 when the one at `i` names no tree of `input`.
std::uint32_t referenced_run(const TokenStream& out, const Input& input, std::size_t i) {
  std::size_t off = 0;
  const TokenStream* s = referenced_tree(out[i], input.args, input.item, off);
  if (s == nullptr) return 0;
  const std::size_t start = off;
  std::uint32_t count = 1;
  for (std::size_t k = i + 1; k < out.size() && out[k].is_ref(); ++k) {
    const std::size_t next = s->tree_end(off);
    std::size_t at = 0;
    if (out[k].partner() != out[i].partner() + (next - start) ||
        referenced_tree(out[k], input.args, input.item, at) != s)
      break;
    off = next;
    ++count;
  }
  return count;
}

// Writes the Span record that makes `span` current, unless it is.
void set_span(Writer& w, SpanId& current, SpanId span) {
  if (span == current) return;
  w.tag(Tag::Span);
  w.u32(span);
  current = span;
}

}  // namespace

Result<Input> decode_input(ByteView buf) {
  Reader r(buf);
  KELVO_CHECK(r.header(kInputMagic));
  std::uint32_t args_count = 0;
  if (Fault f = r.u32(args_count)) return r.error(f);
  Input in;
  // A record takes a few bytes: room for the tokens at once, not by doubling as they come. Capped,
  // so that a buffer of a few huge literals does not reserve for tokens it does not hold.
  constexpr std::size_t kMostReserved = std::size_t{1} << 16;
  in.args.reserve(std::min<std::size_t>({args_count, r.left(), kMostReserved}));
  in.item.reserve(std::min(r.left() / 4, kMostReserved));
  Balance balance;
  std::uint32_t index = 0;
  OutputRecord rec;
  bool unlisted = false;  // whether the last record was unlisted contents, which only a Close may follow
  while (!r.at_end()) {
    if (index == args_count && !balance.closed()) return r.error("argument stream not balanced");
    if (Fault f = read_record(r, Direction::Input, rec)) return r.error(f);
    if (!balance.step(rec)) return r.error("close without open");
    if (index == std::numeric_limits<SpanId>::max() - 1) return r.error("too many tokens");
    TokenStream& to = index < args_count ? in.args : in.item;
    if (unlisted && rec.token != TokKind::Close) return r.error("unlisted contents not alone in their group");
    unlisted = rec.token == TokKind::Unlisted;
    if (unlisted && (to.empty() || !to.tokens().back().is_open(Delim::Brace)))
      return r.error("unlisted contents not alone in a brace group");
    rec.span = ++index;
    append_token(to, rec);
  }
  if (index < args_count) return r.error("fewer records than argument tokens");
  if (!balance.closed()) return r.error("group not closed");
  mark_call_input(in.args, in.item);
  return in;
}

Result<Bytes> encode_output(const TokenStream& out, const Input& input, TextRuns text) {
  const Token* toks = out.tokens().data();
  Writer w;
  // Room for a record of a few bytes per token, the usual answer, so that the buffer seldom grows.
  w.reserve(16 + 8 * out.size());
  w.header(kOutputMagic);
  const bool texts = text != TextRuns::Off;
  const std::size_t fewest = text == TextRuns::Long ? kFewestTextTokens : 1;
  const Counts untextable(texts ? out.size() + 1 : 0);
  if (texts) count_untextable(out, untextable.get());
  const std::uint32_t* count = untextable.get();
  SpanId span = kCallSite;  // the span the shim gives the next token record
  for (std::size_t i = 0; i < out.size();) {
    const Token& t = toks[i];
    const std::size_t end = out.tree_end(i);
    if (texts && t.kind != TokKind::Close && count[end] == count[i]) {
      const std::size_t run_end = text_run_end(out, count, i);
      if (run_end - i < fewest) {
        for (; i < run_end; ++i) {
          if (toks[i].kind != TokKind::Close) set_span(w, span, toks[i].span);
          write_token(w, toks[i]);
        }
      } else {
        write_text(w, toks, i, run_end);
        i = run_end;
      }
      continue;
    }
    if (t.kind == TokKind::Ref) {
      const std::uint32_t trees = referenced_run(out, input, i);
      if (trees == 0) return malformed("the answer refers to no tree of the input: " + std::to_string(t.partner()));
      w.tag(Tag::TreeRef);
      w.u32(t.partner());
      w.u32(trees);
      i += trees;
      continue;
    }
    if (t.kind == TokKind::Open) {
      std::size_t close = end - 1;
      if (std::optional<std::uint32_t> group = referenced_group(out, input, i, close)) {
        set_span(w, span, t.span);
        w.tag(Tag::ContentsRef);
        w.u8(static_cast<std::uint8_t>(t.delim()));
        w.u32(*group);
        i = end;
        continue;
      }
    }
    // Unlisted contents go out only by reference: the shim has no tokens for them.
    if (t.kind == TokKind::Unlisted) return malformed("the answer copies unlisted contents instead of referring to them");
    if (t.kind != TokKind::Close) set_span(w, span, t.span);
    write_token(w, t);
    ++i;
  }
  return w.take();
}

}  // namespace kelvo::bridge
