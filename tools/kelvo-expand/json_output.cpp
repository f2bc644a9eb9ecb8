/*
 * Writes JSON to a stream token by token, keeping only the nesting depth and two flags between
 * calls. Tokens go through put() in stream order, then finish() is called once to close the outer
 * array; without it the output is incomplete. to_json() runs the same writer into a string.
 */
#include "tools/kelvo-expand/json_output.hpp"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace kelvo::tools {
namespace {

void quote(std::ostream& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.put('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        if (c < 0x20) {
          out << "\\u00" << kHex[c >> 4] << kHex[c & 15];
        } else {
          out.put(static_cast<char>(c));
        }
    }
  }
  out.put('"');
}

const char* delimiter(Delim d) {
  switch (d) {
    case Delim::Paren: return "(";
    case Delim::Brace: return "{";
    case Delim::Bracket: return "[";
    case Delim::None: return "";
  }
  return "";
}

}  // namespace

void JsonWriter::indent() {
  // Only the spaces are capped; depth_ keeps the true level so that closes still match. At depth
  // 40 the line gets 2 * 32 = 64 spaces.
  std::size_t spaces = 2 * std::min(depth_, kMaxIndent);
  for (std::size_t k = 0; k < spaces; ++k) out_.put(' ');
}

void JsonWriter::span(SpanId s) {
  out_ << ", \"span\": \"";
  if (s == kCallSite || s >= positions_.size()) {
    out_ << "call-site";
  } else {
    out_ << positions_[s].line << ':' << positions_[s].col;
  }
  out_.put('"');
}

// Only `text` is escaped. `key` and `fields` are written raw, so they must already be valid JSON,
// and non-empty `fields` must start with its own comma.
void JsonWriter::leaf(const char* key, std::string_view text, const char* fields, SpanId s) {
  out_ << "{\"" << key << "\": ";
  quote(out_, text);
  out_ << fields;
  span(s);
  out_.put('}');
}

void JsonWriter::put(const Token& t) {
  // The outer bracket waits for the first token; finish() writes it when none came.
  if (!started_) out_.put('[');
  started_ = true;
  if (t.is_close()) {
    // Lowered before indenting, so the closing bracket lines up with the line that opened the
    // group.
    --depth_;
    if (!first_) {
      out_.put('\n');
      indent();
    }
    out_ << "]}";
    // The enclosing array now holds at least this group, so its next tree needs a comma.
    first_ = false;
    return;
  }
  out_ << (first_ ? "\n" : ",\n");
  indent();
  first_ = false;
  switch (t.kind) {
    case TokKind::Ident: leaf("ident", t.raw() ? "r#" + std::string(t.text()) : std::string(t.text()), "", t.span); break;
    case TokKind::Punct:
      leaf("punct", t.text(), t.spacing() == Spacing::Joint ? ", \"spacing\": \"joint\"" : ", \"spacing\": \"alone\"",
           t.span);
      break;
    case TokKind::Literal: leaf("literal", t.text(), "", t.span); break;
    case TokKind::Open:
      out_ << "{\"group\": ";
      quote(out_, delimiter(t.delim()));
      span(t.span);
      out_ << ", \"tokens\": [";
      ++depth_;
      first_ = true;
      break;
    case TokKind::Close:
    case TokKind::Ref:        // references are resolved before they come here
    case TokKind::Unlisted: break;  // only the shim's input holds one, never source text
  }
}

void JsonWriter::finish() {
  if (!started_) out_.put('[');
  out_ << (first_ ? "]\n" : "\n]\n");
}

std::string to_json(const TokenStream& ts, const std::vector<Position>& positions) {
  // The writer keeps references to both the stream and the positions, so they must outlive it.
  std::ostringstream out;
  JsonWriter writer(out, positions);
  writer.put_all(ts);
  writer.finish();
  return out.str();
}

}  // namespace kelvo::tools
