#include "bridge/buffer_codec.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/buffer_io.hpp"
#include "platform/lex/input_ref.hpp"
#include "platform/lex/lexer.hpp"

namespace kelvo::bridge {
namespace {

bool is_plain_ascii_ident(std::string_view s) {
  auto word_char = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !word_char(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return word_char(c) || (c >= '0' && c <= '9'); });
}

// Whether punctuation `t` at the call site, before `next` (null unless that
// can go as text itself), parses back from text with its spacing: joint
// punctuation is written glued to what follows.
bool punct_as_text(const Token& t, const Token* next) {
  char c = t.text.empty() ? '\0' : t.text[0];
  if (c == '\'') return t.spacing == Spacing::Joint && next != nullptr && next->is_ident();
  if (t.spacing == Spacing::Alone) return true;
  if (next == nullptr || !next->is_punct()) return false;
  char d = next->text[0];
  // A quote would start a lifetime; `//` and `/*` a comment; `##` is reserved.
  return d != '\'' && !(c == '/' && (d == '/' || d == '*')) && !(c == '#' && d == '#');
}

// Whether a literal's text lexes back as that one literal. Input literals are
// the compiler's own, but a buffer may carry any text; such a literal stays a
// literal record rather than text that would not parse.
bool literal_as_text(const Token& t) {
  if (t.text.empty() || t.text[0] == '-') return false;
  Result<TokenStream> lexed = lex_tokens(t.text);
  return lexed && lexed->size() == 1 && (*lexed)[0].is_literal() && (*lexed)[0].text == t.text;
}

// untextable[k]: how many of output tokens [0, k) cannot go in a Text record,
// so that a tree can exactly when the count does not grow across it. A Close
// can when its Open can: the span of a group is its Open's.
std::vector<std::uint32_t> untextable_counts(const TokenStream& out) {
  std::vector<bool> ok(out.size(), false);
  for (std::size_t j = out.size(); j-- > 0;) {
    const Token& t = out[j];
    if (t.is_close()) {
      ok[j] = true;
      continue;
    }
    if (t.span != kCallSite) continue;
    switch (t.kind) {
      case TokKind::Ref: break;
      case TokKind::Ident: ok[j] = !t.raw && is_plain_ascii_ident(t.text); break;
      case TokKind::Literal: ok[j] = literal_as_text(t); break;
      case TokKind::Open: ok[j] = t.delim != Delim::None; break;
      case TokKind::Punct: ok[j] = punct_as_text(t, j + 1 < out.size() && ok[j + 1] ? &out[j + 1] : nullptr); break;
      case TokKind::Close: break;
    }
  }
  std::vector<std::uint32_t> count(out.size() + 1, 0);
  for (std::size_t k = 0; k < out.size(); ++k) count[k + 1] = count[k] + (ok[k] ? 0 : 1);
  return count;
}

// Appends output tokens [begin, end), which can all go as text, to `text`, the
// text of the tokens just before them (none when it is empty).
void append_text(const TokenStream& out, std::size_t begin, std::size_t end, std::string& text) {
  static constexpr char kOpen[] = "({[", kClose[] = ")}]";
  for (std::size_t k = begin; k < end; ++k) {
    const Token& t = out[k];
    if (text.empty() || !(out[k - 1].is_punct() && out[k - 1].spacing == Spacing::Joint)) text += ' ';
    switch (t.kind) {
      case TokKind::Open: text += kOpen[static_cast<int>(t.delim)]; break;
      case TokKind::Close: text += kClose[static_cast<int>(out[k - t.partner].delim)]; break;
      default: text += t.text; break;
    }
  }
}

// When output tokens (open, close) exclusive are references to exactly the
// trees of one input group's contents, the index of that group's Open.
std::optional<std::uint32_t> referenced_group(const TokenStream& out, const Input& input, std::size_t open,
                                           std::size_t close) {
  if (open + 1 == close || !out[open + 1].is_ref() || out[open + 1].partner == 0) return std::nullopt;
  const std::uint32_t group = out[open + 1].partner - 1;
  std::size_t off = 0;
  const TokenStream* s = locate_input(input.args, input.item, group, off);
  if (s == nullptr || !(*s)[off].is_open()) return std::nullopt;
  std::size_t next = off + 1;  // the input tree the next reference must name
  for (std::size_t k = open + 1; k < close; ++k) {
    const Token& r = out[k];
    if (!r.is_ref() || r.partner != group + (next - off) || r.span != (*s)[next].span) return std::nullopt;
    next = s->tree_end(next);
  }
  return next == off + (*s)[off].partner ? std::optional<std::uint32_t>(group) : std::nullopt;
}

}  // namespace

Result<Input> decode_input(ByteView buf) {
  Reader r(buf);
  KELVO_CHECK(r.header(kInputMagic));
  KELVO_TRY(std::uint32_t args_count, r.u32());
  Input in;
  Balance balance;
  std::uint32_t index = 0;
  while (!r.at_end()) {
    if (index == args_count && !balance.closed()) return r.error("argument stream not balanced");
    KELVO_TRY(OutputRecord rec, read_record(r, Direction::Input));
    if (!balance.step(rec.token)) return r.error("close without open");
    if (index == std::numeric_limits<SpanId>::max() - 1) return r.error("too many tokens");
    rec.token.span = ++index;
    (index <= args_count ? in.args : in.item).push(std::move(rec.token));
  }
  if (index < args_count) return r.error("fewer records than argument tokens");
  if (!balance.closed()) return r.error("group not closed");
  mark_call_input(in.args, in.item);
  return in;
}

Result<Bytes> encode_output(const TokenStream& out, const Input& input, TextRuns text) {
  Writer w;
  w.header(kOutputMagic);
  std::vector<std::uint32_t> untextable;
  if (text == TextRuns::On) untextable = untextable_counts(out);
  std::string pending;  // the text of the run so far
  auto end_text = [&] {
    if (pending.empty()) return;
    w.tag(Tag::Text);
    w.text(pending);
    pending.clear();
  };
  for (std::size_t i = 0; i < out.size();) {
    const Token& t = out[i];
    if (!untextable.empty() && !t.is_close() && untextable[out.tree_end(i)] == untextable[i]) {
      append_text(out, i, out.tree_end(i), pending);
      i = out.tree_end(i);
      continue;
    }
    end_text();
    std::size_t off = 0;
    if (t.is_ref() && referenced_tree(t, input.args, input.item, off) == nullptr)
      return malformed("the answer refers to no tree of the input: " + std::to_string(t.partner));
    if (t.is_open()) {
      std::size_t close = i + t.partner;
      if (std::optional<std::uint32_t> group = referenced_group(out, input, i, close)) {
        w.tag(Tag::ContentsRef);
        w.u8(static_cast<std::uint8_t>(t.delim));
        w.u32(*group);
        w.u32(t.span);
        w.u32(out[close].span);
        i = close + 1;
        continue;
      }
    }
    write_token(w, t, true);
    ++i;
  }
  end_text();
  return w.take();
}

}  // namespace kelvo::bridge
