#include "bridge/buffer_codec.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/buffer_format.hpp"
#include "platform/lex/lexer.hpp"

namespace kelvo::bridge {
namespace {

constexpr std::uint32_t kNoRun = std::numeric_limits<std::uint32_t>::max();

Error malformed(std::string_view what) {
  return Error("malformed token buffer: " + std::string(what), kCallSite);
}

class Writer {
 public:
  void u8(std::uint8_t v) { b_.push_back(v); }
  void u32(std::uint32_t v) {
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    b_.insert(b_.end(), le, le + 4);
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
  }
  void header(const char (&magic)[4]) {
    for (char c : magic) u8(static_cast<std::uint8_t>(c));
    u8(kFormatVersion);
  }
  void tag(Tag t) { u8(static_cast<std::uint8_t>(t)); }
  Bytes take() { return std::move(b_); }

 private:
  Bytes b_;
};

// Writes one token's record; output records end with the span id.
void write_token(Writer& w, const Token& t, bool with_span) {
  switch (t.kind) {
    case TokKind::Ident:
      w.tag(Tag::Ident);
      w.u8(t.raw() ? 1 : 0);
      w.text(t.text());
      break;
    case TokKind::Punct:
      w.tag(Tag::Punct);
      w.u8(static_cast<std::uint8_t>(t.text()[0]));
      w.u8(t.spacing() == Spacing::Joint ? 1 : 0);
      break;
    case TokKind::Literal:
      w.tag(Tag::Literal);
      w.text(t.text());
      break;
    case TokKind::Open:
      w.tag(Tag::Open);
      w.u8(static_cast<std::uint8_t>(t.delim()));
      break;
    case TokKind::Close: w.tag(Tag::Close); break;
  }
  if (with_span) w.u32(t.span);
}

class Reader {
 public:
  explicit Reader(ByteView b) : b_(b) {}
  bool at_end() const { return pos_ == b_.size(); }

  Error error(std::string_view what) const { return malformed(std::string(what) + " at byte " + std::to_string(pos_)); }
  Result<std::uint8_t> u8() {
    if (pos_ >= b_.size()) return error("unexpected end");
    return b_[pos_++];
  }
  Result<std::uint32_t> u32() {
    if (b_.size() - pos_ < 4) return error("unexpected end");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b_[pos_++]) << (8 * i);
    return v;
  }
  // Views into the buffer, which outlives the reader: `n` bytes, or a text that gives its length.
  Result<std::string_view> bytes(std::size_t n) {
    if (b_.size() - pos_ < n) return error(n == 1 ? "unexpected end" : "text runs past the end");
    std::string_view s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  Result<std::string_view> text() {
    KELVO_TRY(std::uint32_t len, u32());
    return bytes(len);
  }
  Status header(const char (&magic)[4]) {
    if (b_.size() < 5 || !std::equal(magic, magic + 4, b_.begin(), [](char m, std::uint8_t c) {
          return static_cast<std::uint8_t>(m) == c;
        }))
      return error("wrong magic");
    if (b_[4] != kFormatVersion) return error("unknown version");
    pos_ = 5;
    return ok_status();
  }

 private:
  ByteView b_;
  std::size_t pos_ = 0;
};

enum class Direction { Input, Output };

Result<OutputRecord> read_record(Reader& r, Direction dir) {
  OutputRecord rec;
  KELVO_TRY(std::uint8_t tag, r.u8());
  switch (static_cast<Tag>(tag)) {
    case Tag::Ident: {
      KELVO_TRY(std::uint8_t raw, r.u8());
      if (raw > 1) return r.error("bad raw flag");
      KELVO_TRY(rec.text, r.text());
      if (rec.text.empty()) return r.error("empty identifier");
      rec.token = TokKind::Ident;
      rec.raw = raw == 1;
      break;
    }
    case Tag::Punct: {
      KELVO_TRY(rec.text, r.bytes(1));
      if (!is_punct_char(rec.text[0])) return r.error("bad punctuation character");
      KELVO_TRY(std::uint8_t spacing, r.u8());
      if (spacing > 1) return r.error("bad spacing");
      rec.token = TokKind::Punct;
      rec.spacing = spacing == 1 ? Spacing::Joint : Spacing::Alone;
      break;
    }
    case Tag::Literal: {
      KELVO_TRY(rec.text, r.text());
      if (rec.text.empty()) return r.error("empty literal");
      rec.token = TokKind::Literal;
      break;
    }
    case Tag::Open:
    case Tag::ContentsRef: {
      if (static_cast<Tag>(tag) == Tag::ContentsRef) {
        if (dir == Direction::Input) return r.error("contents reference in input");
        rec.kind = OutputRecord::Kind::ContentsRef;
      }
      KELVO_TRY(std::uint8_t d, r.u8());
      if (d > static_cast<std::uint8_t>(Delim::None)) return r.error("bad delimiter");
      rec.token = TokKind::Open;
      rec.delim = static_cast<Delim>(d);
      if (rec.kind == OutputRecord::Kind::ContentsRef) {
        KELVO_TRY(rec.index, r.u32());
        KELVO_TRY(rec.span, r.u32());
        KELVO_TRY(rec.close_span, r.u32());
        return rec;
      }
      break;
    }
    case Tag::Close: rec.token = TokKind::Close; break;
    case Tag::Text: {
      if (dir == Direction::Input) return r.error("text in input");
      rec.kind = OutputRecord::Kind::Text;
      KELVO_TRY(rec.text, r.text());
      return rec;
    }
    case Tag::TreeRef: {
      if (dir == Direction::Input) return r.error("tree reference in input");
      rec.kind = OutputRecord::Kind::TreeRef;
      KELVO_TRY(rec.index, r.u32());
      return rec;
    }
    default: return r.error("unknown record tag");
  }
  if (dir == Direction::Output) {
    KELVO_TRY(rec.span, r.u32());
  }
  return rec;
}

// Counts open groups so that a Close never meets an empty stack.
class Balance {
 public:
  // False for a Close that closes nothing.
  bool step(const OutputRecord& rec) {
    if (rec.token == TokKind::Open) ++depth_;
    if (rec.token != TokKind::Close) return true;
    if (depth_ == 0) return false;
    --depth_;
    return true;
  }
  bool closed() const { return depth_ == 0; }

 private:
  std::size_t depth_ = 0;
};

bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokKind::Ident: return a.raw() == b.raw() && a.text() == b.text();
    case TokKind::Punct: return a.spacing() == b.spacing() && a.text() == b.text();
    case TokKind::Literal: return a.text() == b.text();
    case TokKind::Open:
    case TokKind::Close: return a.delim() == b.delim();
  }
  return false;
}

// For each output token that equals the input token its span names: the last
// index of the run of such tokens, starting there, whose spans climb by one.
// A group is its input group unchanged exactly when that run reaches its Close
// and the input group has the same length.
std::vector<std::uint32_t> unchanged_runs(const TokenStream& out, const Input& input) {
  std::vector<std::uint32_t> run(out.size(), kNoRun);
  for (std::size_t j = out.size(); j-- > 0;) {
    const Token& t = out[j];
    std::size_t off = 0;
    const TokenStream* s = t.span == kCallSite ? nullptr : input.locate(t.span - 1, off);
    if (s == nullptr || !same_token(t, (*s)[off])) continue;
    bool extends = j + 1 < out.size() && run[j + 1] != kNoRun && out[j + 1].span == t.span + 1;
    run[j] = extends ? run[j + 1] : static_cast<std::uint32_t>(j);
  }
  return run;
}

// The index of the input group whose contents are exactly output tokens
// (open, close) exclusive, given the runs of unchanged tokens; none if empty.
std::optional<std::uint32_t> same_contents(const TokenStream& out, const Input& input,
                                           const std::vector<std::uint32_t>& run, std::size_t open,
                                           std::size_t close) {
  std::size_t first = open + 1;
  if (first == close || run[first] == kNoRun || run[first] + 1 < close) return std::nullopt;
  std::size_t off = 0;
  SpanId s = out[first].span;  // at least 1, since the token matched
  const TokenStream* in = s >= 2 ? input.locate(s - 2, off) : nullptr;
  if (in == nullptr || !(*in)[off].is_open() || (*in)[off].partner() != close - open) return std::nullopt;
  return s - 2;
}


bool is_plain_ascii_ident(std::string_view s) {
  auto word_char = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !word_char(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return word_char(c) || (c >= '0' && c <= '9'); });
}

// Whether punctuation `t` at the call site, before `next` (null unless that
// can go as text itself), parses back from text with its spacing: joint
// punctuation is written glued to what follows.
bool punct_as_text(const Token& t, const Token* next) {
  char c = t.text()[0];
  if (c == '\'') return t.spacing() == Spacing::Joint && next != nullptr && next->is_ident();
  if (t.spacing() == Spacing::Alone) return true;
  if (next == nullptr || !next->is_punct()) return false;
  char d = next->text()[0];
  // A quote would start a lifetime; `//` and `/*` a comment; `##` is reserved.
  return d != '\'' && !(c == '/' && (d == '/' || d == '*')) && !(c == '#' && d == '#');
}

// Whether a literal's text lexes back as that one literal. Input literals are
// the compiler's own, but a buffer may carry any text; such a literal stays a
// literal record rather than text that would not parse.
bool literal_as_text(const Token& t) {
  if (t.text().empty() || t.text()[0] == '-') return false;
  Result<TokenStream> lexed = lex_tokens(t.text());
  return lexed && lexed->size() == 1 && (*lexed)[0].is_literal() && (*lexed)[0].text() == t.text();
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
      case TokKind::Ident: ok[j] = !t.raw() && is_plain_ascii_ident(t.text()); break;
      case TokKind::Literal: ok[j] = literal_as_text(t); break;
      case TokKind::Open: ok[j] = t.delim() != Delim::None; break;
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
    if (text.empty() || !(out[k - 1].is_punct() && out[k - 1].spacing() == Spacing::Joint)) text += ' ';
    switch (t.kind) {
      case TokKind::Open: text += kOpen[static_cast<int>(t.delim())]; break;
      case TokKind::Close: text += kClose[static_cast<int>(out[k - t.partner()].delim())]; break;
      default: text += t.text(); break;
    }
  }
}

}  // namespace

const TokenStream* Input::locate(std::size_t index, std::size_t& offset) const {
  if (index < args.size()) {
    offset = index;
    return &args;
  }
  if (index - args.size() < item.size()) {
    offset = index - args.size();
    return &item;
  }
  return nullptr;
}

Bytes encode_input(const TokenStream& args, const TokenStream& item) {
  Writer w;
  w.header(kInputMagic);
  w.u32(static_cast<std::uint32_t>(args.size()));
  for (const Token& t : args.tokens()) write_token(w, t, false);
  for (const Token& t : item.tokens()) write_token(w, t, false);
  return w.take();
}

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
    if (!balance.step(rec)) return r.error("close without open");
    if (index == std::numeric_limits<SpanId>::max() - 1) return r.error("too many tokens");
    rec.span = ++index;
    append_token(index <= args_count ? in.args : in.item, rec);
  }
  if (index < args_count) return r.error("fewer records than argument tokens");
  if (!balance.closed()) return r.error("group not closed");
  return in;
}

Bytes encode_output(const TokenStream& out, const Input& input, TreeRefs refs, TextRuns text) {
  Writer w;
  w.header(kOutputMagic);
  std::vector<std::uint32_t> run;
  if (refs == TreeRefs::On) run = unchanged_runs(out, input);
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
    if (!run.empty() && run[i] != kNoRun && !t.is_close()) {
      std::size_t off = 0;
      const TokenStream* s = input.locate(t.span - 1, off);
      if (!t.is_open() || ((*s)[off].partner() == t.partner() && run[i] >= i + t.partner())) {
        w.tag(Tag::TreeRef);
        w.u32(t.span - 1);
        i = out.tree_end(i);
        continue;
      }
    }
    if (!run.empty() && t.is_open()) {
      std::size_t close = i + t.partner();
      if (std::optional<std::uint32_t> group = same_contents(out, input, run, i, close)) {
        w.tag(Tag::ContentsRef);
        w.u8(static_cast<std::uint8_t>(t.delim()));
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

void append_token(TokenStream& out, const OutputRecord& rec) {
  switch (rec.token) {
    case TokKind::Ident: out.ident(rec.text, rec.span, rec.raw); break;
    case TokKind::Punct: out.punct(rec.text[0], rec.spacing, rec.span); break;
    case TokKind::Literal: out.literal(rec.text, rec.span); break;
    case TokKind::Open: out.open(rec.delim, rec.span); break;
    case TokKind::Close: out.close(rec.span); break;
  }
}

Result<std::vector<OutputRecord>> read_output(ByteView buf) {
  Reader r(buf);
  KELVO_CHECK(r.header(kOutputMagic));
  std::vector<OutputRecord> recs;
  while (!r.at_end()) {
    KELVO_TRY(OutputRecord rec, read_record(r, Direction::Output));
    recs.push_back(std::move(rec));
  }
  return recs;
}

Result<TokenStream> decode_output(ByteView buf, const Input& input) {
  KELVO_TRY(std::vector<OutputRecord> recs, read_output(buf));
  TokenStream out;
  Balance balance;
  for (const OutputRecord& rec : recs) {
    if (rec.kind == OutputRecord::Kind::Text) {
      Result<TokenStream> lexed = lex_tokens(rec.text);
      if (!lexed) return malformed("text does not lex: " + lexed.error().message());
      for (Token t : lexed->tokens()) {
        t.span = kCallSite;
        out.push(t);
      }
      continue;
    }
    std::size_t off = 0;
    const TokenStream* s = rec.kind == OutputRecord::Kind::Token ? nullptr : input.locate(rec.index, off);
    if (rec.kind == OutputRecord::Kind::TreeRef) {
      if (s == nullptr || (*s)[off].is_close()) return malformed("bad tree reference");
      out.append_range(*s, off, s->tree_end(off));
      continue;
    }
    if (rec.kind == OutputRecord::Kind::ContentsRef) {
      if (s == nullptr || !(*s)[off].is_open()) return malformed("bad contents reference");
      out.open(rec.delim, rec.span);
      out.append_range(*s, off + 1, s->tree_end(off) - 1);
      out.close(rec.close_span);
      continue;
    }
    if (!balance.step(rec)) return malformed("close without open");
    append_token(out, rec);
  }
  if (!balance.closed()) return malformed("group not closed");
  return out;
}

}  // namespace kelvo::bridge
