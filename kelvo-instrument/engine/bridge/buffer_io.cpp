/*
 * Converts single records of the flat token buffer to and from engine tokens. write_token puts a
 * tag byte and its fields into a Writer, whose storage grows here; read_record checks the fields
 * as it reads them into an OutputRecord, and append_token adds such a record to a TokenStream.
 * Each record is judged alone: whether groups balance or an index exists is for the caller to
 * check.
 */
#include "bridge/buffer_io.hpp"

#include <algorithm>

namespace kelvo::bridge {

Error malformed(std::string_view what) {
  return Error(diagnostic<Diag::MalformedBuffer>(what), kCallSite);
}

void write_token(Writer& w, const Token& t) {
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
    case TokKind::Ref:
      w.tag(Tag::TreeRef);
      // A reference's partner is the index of the input record its tree starts at, counted over
      // both streams.
      w.u32(t.partner());
      w.u32(1);
      break;
    case TokKind::Unlisted: w.tag(Tag::Unlisted); break;
  }
}

// Doubling keeps the copying in proportion to the bytes written, and 64 covers the empty buffer.
// With 100 bytes of storage, 98 written and k = 300, the candidates are 200, 398 and 64, so 398 is
// taken.
void Writer::grow(std::size_t k) { resize(std::max({2 * b_.size(), written() + k, std::size_t{64}})); }

void Writer::resize(std::size_t n) {
  // Taken before the vector may move its storage, which would leave at_ dangling. `n` must not be
  // below it.
  const std::size_t kept = written();
  b_.resize(n);
  at_ = b_.data() + kept;
  end_ = b_.data() + b_.size();
}

// A fault does not rewind to the tag: a bad raw flag at byte 6 is reported at byte 7, a missing
// field at the byte where it should start.
Fault read_record(Reader& r, Direction dir, OutputRecord& rec) {
  // Each case sets only its own fields, so a reused record must lose its old ones.
  rec = OutputRecord{};
  std::uint8_t tag = 0;
  if (Fault f = r.u8(tag)) return f;
  switch (static_cast<Tag>(tag)) {
    case Tag::Ident: {
      std::uint8_t raw = 0;
      if (Fault f = r.u8(raw)) return f;
      if (raw > 1) return "bad raw flag";
      if (Fault f = r.text(rec.text)) return f;
      if (rec.text.empty()) return "empty identifier";
      rec.token = TokKind::Ident;
      rec.raw = raw == 1;
      break;
    }
    case Tag::Punct: {
      std::uint8_t spacing = 0;
      if (Fault f = r.bytes(1, rec.text)) return f;
      if (!is_punct_char(rec.text[0])) return "bad punctuation character";
      if (Fault f = r.u8(spacing)) return f;
      if (spacing > 1) return "bad spacing";
      rec.token = TokKind::Punct;
      rec.spacing = spacing == 1 ? Spacing::Joint : Spacing::Alone;
      break;
    }
    case Tag::Literal: {
      if (Fault f = r.text(rec.text)) return f;
      if (rec.text.empty()) return "empty literal";
      rec.token = TokKind::Literal;
      break;
    }
    case Tag::Open:
    case Tag::ContentsRef: {
      if (static_cast<Tag>(tag) == Tag::ContentsRef) {
        if (dir == Direction::Input) return "contents reference in input";
        rec.kind = OutputRecord::Kind::ContentsRef;
      }
      std::uint8_t d = 0;
      if (Fault f = r.u8(d)) return f;
      if (d > static_cast<std::uint8_t>(Delim::None)) return "bad delimiter";
      // Set for a contents reference too. Balance::step looks at `token` alone, so give it only
      // records of kind Token.
      rec.token = TokKind::Open;
      rec.delim = static_cast<Delim>(d);
      if (rec.kind == OutputRecord::Kind::ContentsRef) return r.u32(rec.index);
      break;
    }
    case Tag::Close: rec.token = TokKind::Close; break;
    case Tag::Unlisted:
      if (dir == Direction::Output) return "unlisted contents in output";
      rec.token = TokKind::Unlisted;
      break;
    case Tag::Text: {
      if (dir == Direction::Input) return "text in input";
      rec.kind = OutputRecord::Kind::Text;
      return r.text(rec.text);
    }
    case Tag::TreeRef: {
      if (dir == Direction::Input) return "tree reference in input";
      rec.kind = OutputRecord::Kind::TreeRef;
      if (Fault f = r.u32(rec.index)) return f;
      if (Fault f = r.u32(rec.count)) return f;
      return rec.count == 0 ? "empty tree reference" : nullptr;
    }
    case Tag::Span: {
      if (dir == Direction::Input) return "span in input";
      rec.kind = OutputRecord::Kind::Span;
      return r.u32(rec.span);
    }
    default: return "unknown record tag";
  }
  return nullptr;
}

// The other kinds leave `token` at Punct or Open, so a tree reference passed here would index an
// empty text. Set `rec.span` first, as read_record leaves it at the call site.
void append_token(TokenStream& out, const OutputRecord& rec) {
  switch (rec.token) {
    case TokKind::Ident: out.ident(rec.text, rec.span, rec.raw); break;
    case TokKind::Punct: out.punct(rec.text[0], rec.spacing, rec.span); break;
    case TokKind::Literal: out.literal(rec.text, rec.span); break;
    case TokKind::Open: out.open(rec.delim, rec.span); break;
    case TokKind::Close: out.close(rec.span); break;
    case TokKind::Unlisted: out.unlisted(rec.span); break;
    case TokKind::Ref: break;  // a reference is its own kind of record, never a Token one
  }
}

}  // namespace kelvo::bridge
