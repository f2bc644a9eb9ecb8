#include "testing/buffer_codec_testing.hpp"

#include "platform/lex/input_ref.hpp"
#include "platform/lex/lexer.hpp"

namespace kelvo::bridge {

Bytes encode_input(const TokenStream& args, const TokenStream& item) {
  Writer w;
  w.header(kInputMagic);
  w.u32(static_cast<std::uint32_t>(args.size()));
  for (const Token& t : args.tokens()) write_token(w, t);
  for (const Token& t : item.tokens()) write_token(w, t);
  return w.take();
}

namespace {

// Whether the engine reads the body whose tokens are item[begin, end), by the marks the shim looks for in its
// text (buffer_format.def): the first token, and words in any token.
bool read_body(const TokenStream& item, std::size_t begin, std::size_t end) {
  const Token& first = item[begin];
#define KELVO_UNREAD_BODY_UNLESS_FIRST(c) \
  if (first.is_punct(c)) return true;
#include "bridge/buffer_format.def"
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view text = item[i].text();
#define KELVO_UNREAD_BODY_UNLESS_HOLDS(word) \
  if (text.find(word) != std::string_view::npos) return true;
#include "bridge/buffer_format.def"
  }
  return false;
}

}  // namespace

TokenStream as_the_shim_sends(const TokenStream& item) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < item.size(); i = item.tree_end(i)) last = i;
  if (item.empty() || !item[last].is_open(Delim::Brace) || item[last].partner() == 1) return item;
  const std::size_t close = last + item[last].partner();
  if (read_body(item, last + 1, close)) return item;
  TokenStream out;
  out.append_copy(item, 0, last);
  out.open(Delim::Brace, item[last].span);
  out.unlisted(item[last].span);
  out.close(item[close].span);
  return out;
}

Result<std::vector<OutputRecord>> read_output(ByteView buf) {
  Reader r(buf);
  KELVO_CHECK(r.header(kOutputMagic));
  std::vector<OutputRecord> recs;
  OutputRecord rec;
  SpanId span = kCallSite;
  std::vector<SpanId> opens;  // the spans of the open groups, which their Closes take
  while (!r.at_end()) {
    if (Fault f = read_record(r, Direction::Output, rec)) return r.error(f);
    if (rec.kind == OutputRecord::Kind::Span) {
      span = rec.span;
      continue;
    }
    rec.span = span;
    if (rec.kind == OutputRecord::Kind::Token && rec.token == TokKind::Open) opens.push_back(span);
    if (rec.kind == OutputRecord::Kind::Token && rec.token == TokKind::Close && !opens.empty()) {
      rec.span = opens.back();
      opens.pop_back();
    }
    recs.push_back(rec);
  }
  return recs;
}

Result<TokenStream> decode_output(ByteView buf, const Input& input) {
  KELVO_TRY(std::vector<OutputRecord> recs, read_output(buf));
  // The records as a stream that holds references, then resolved as every reader resolves them.
  TokenStream out;
  Balance balance;
  // Appends a reference to input tree `index`: its stream and offset, or null when there is none.
  auto ref = [&](std::size_t index, std::size_t& off) -> const TokenStream* {
    const TokenStream* s = locate_input(input.args, input.item, index, off);
    if (s == nullptr || (*s)[off].is_close()) return nullptr;
    out.push(Token::ref(static_cast<std::uint32_t>(index), (*s)[off].span));
    return s;
  };
  for (const OutputRecord& rec : recs) {
    switch (rec.kind) {
      case OutputRecord::Kind::Text: {
        Result<TokenStream> lexed = lex_tokens(rec.text);
        if (!lexed) return malformed("text does not lex: " + lexed.error().message());
        for (Token t : lexed->tokens()) {
          t.span = kCallSite;
          out.push(t);
        }
        break;
      }
      case OutputRecord::Kind::TreeRef: {
        std::size_t index = rec.index;
        for (std::uint32_t k = 0; k < rec.count; ++k) {
          std::size_t off = 0;
          const TokenStream* s = ref(index, off);
          if (s == nullptr) return malformed("bad tree reference");
          index += s->tree_end(off) - off;
        }
        break;
      }
      case OutputRecord::Kind::ContentsRef: {
        std::size_t off = 0;
        const TokenStream* s = locate_input(input.args, input.item, rec.index, off);
        if (s == nullptr || !(*s)[off].is_open()) return malformed("bad contents reference");
        out.open(rec.delim, rec.span);
        for (std::size_t k = off + 1, at = 0; k < off + (*s)[off].partner(); k = s->tree_end(k)) ref(rec.index + (k - off), at);
        out.close(rec.span);  // a new group's span is its Open's
        break;
      }
      case OutputRecord::Kind::Span: break;  // read_output has given its span to the records after it
      case OutputRecord::Kind::Token:
        if (!balance.step(rec)) return malformed("close without open");
        append_token(out, rec);
        break;
    }
  }
  if (!balance.closed()) return malformed("group not closed");
  return resolve_refs(out, input.args, input.item);
}

}  // namespace kelvo::bridge
