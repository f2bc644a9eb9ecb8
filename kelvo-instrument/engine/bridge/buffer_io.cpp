#include "bridge/buffer_io.hpp"

namespace kelvo::bridge {

Error malformed(std::string_view what) {
  return Error("malformed token buffer: " + std::string(what), kCallSite);
}

void write_token(Writer& w, const Token& t, bool with_span) {
  switch (t.kind) {
    case TokKind::Ident:
      w.tag(Tag::Ident);
      w.u8(t.raw ? 1 : 0);
      w.text(t.text);
      break;
    case TokKind::Punct:
      w.tag(Tag::Punct);
      w.u8(t.text.empty() ? 0 : static_cast<std::uint8_t>(t.text[0]));
      w.u8(t.spacing == Spacing::Joint ? 1 : 0);
      break;
    case TokKind::Literal:
      w.tag(Tag::Literal);
      w.text(t.text);
      break;
    case TokKind::Open:
      w.tag(Tag::Open);
      w.u8(static_cast<std::uint8_t>(t.delim));
      break;
    case TokKind::Close: w.tag(Tag::Close); break;
    case TokKind::Ref:
      w.tag(Tag::TreeRef);
      w.u32(t.partner);
      return;
  }
  if (with_span) w.u32(t.span);
}

Result<OutputRecord> read_record(Reader& r, Direction dir) {
  OutputRecord rec;
  Token& t = rec.token;
  KELVO_TRY(std::uint8_t tag, r.u8());
  switch (static_cast<Tag>(tag)) {
    case Tag::Ident: {
      KELVO_TRY(std::uint8_t raw, r.u8());
      if (raw > 1) return r.error("bad raw flag");
      KELVO_TRY(std::string_view text, r.text());
      if (text.empty()) return r.error("empty identifier");
      t = Token::ident(text, kCallSite, raw == 1);
      break;
    }
    case Tag::Punct: {
      KELVO_TRY(std::uint8_t c, r.u8());
      if (!is_punct_char(static_cast<char>(c))) return r.error("bad punctuation character");
      KELVO_TRY(std::uint8_t spacing, r.u8());
      if (spacing > 1) return r.error("bad spacing");
      t = Token::punct(static_cast<char>(c), spacing == 1 ? Spacing::Joint : Spacing::Alone, kCallSite);
      break;
    }
    case Tag::Literal: {
      KELVO_TRY(std::string_view text, r.text());
      if (text.empty()) return r.error("empty literal");
      t = Token::literal(text, kCallSite);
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
      t = Token::open(static_cast<Delim>(d), kCallSite);
      if (rec.kind == OutputRecord::Kind::ContentsRef) {
        KELVO_TRY(rec.index, r.u32());
        KELVO_TRY(t.span, r.u32());
        KELVO_TRY(rec.close_span, r.u32());
        return rec;
      }
      break;
    }
    case Tag::Close: t = Token::close(Delim::None, kCallSite); break;
    case Tag::Text: {
      if (dir == Direction::Input) return r.error("text in input");
      rec.kind = OutputRecord::Kind::Text;
      KELVO_TRY(std::string_view text, r.text());
      rec.text = text;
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
    KELVO_TRY(t.span, r.u32());
  }
  return rec;
}

}  // namespace kelvo::bridge
