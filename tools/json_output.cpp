/*
 * Builds the whole JSON text in one string, in a single pass over the flat token list. Open and
 * Close tokens steer the nesting through a depth counter and a flag for an empty array, so there
 * is no recursion however deep the groups go. The stream has to be balanced, because the unsigned
 * depth drops on each Close.
 */
#include "tools/json_output.hpp"

namespace kelvo::tools {
namespace {

void quote(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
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

std::string to_json(const TokenStream& ts, const std::vector<Position>& positions) {
  auto span = [&](SpanId s) {
    std::string text = "\"";
    if (s == kCallSite || s >= positions.size()) {
      text += "call-site";
    } else {
      text += std::to_string(positions[s].line);
      text += ':';
      text += std::to_string(positions[s].col);
    }
    text += '"';
    return text;
  };
  std::string out = "[";
  std::size_t depth = 1;
  bool first = true;  // first tree of the current array
  for (const Token& t : ts.tokens()) {
    if (t.is_close()) {
      --depth;
      // With no tree since the Open, the bracket closes on the same line, giving `[]}`; otherwise
      // it goes on its own line, indented like the group it ends.
      out += first ? "]}" : "\n" + std::string(2 * depth, ' ') + "]}";
      first = false;
      continue;
    }
    // The comma goes before a tree, not after it, so the last one in an array has none trailing.
    out += first ? "\n" : ",\n";
    out += std::string(2 * depth, ' ');
    first = false;
    switch (t.kind) {
      case TokKind::Ident:
        out += "{\"ident\": ";
        quote(out, t.raw ? "r#" + t.text : t.text);
        out += ", \"span\": " + span(t.span) + "}";
        break;
      case TokKind::Punct:
        out += "{\"punct\": ";
        quote(out, t.text);
        out += t.spacing == Spacing::Joint ? ", \"spacing\": \"joint\"" : ", \"spacing\": \"alone\"";
        out += ", \"span\": " + span(t.span) + "}";
        break;
      case TokKind::Literal:
        out += "{\"literal\": ";
        quote(out, t.text);
        out += ", \"span\": " + span(t.span) + "}";
        break;
      case TokKind::Open:
        out += "{\"group\": ";
        quote(out, delimiter(t.delim));
        out += ", \"span\": " + span(t.span) + ", \"tokens\": [";
        ++depth;
        first = true;
        break;
      case TokKind::Close: break;
    }
  }
  out += first ? "]\n" : "\n]\n";
  return out;
}

}  // namespace kelvo::tools
