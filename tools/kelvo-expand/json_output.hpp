// The `--json` form of a token stream: an array of token trees, each span
// written as "LINE:COL" from the lexer's positions table, or "call-site".
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/lexer.hpp"
#include "platform/lex/token.hpp"
#include "tools/kelvo-expand/token_sink.hpp"

namespace kelvo::tools {

// One token tree per line, nested groups indented (up to kMaxIndent levels), written as the
// tokens come. Span ids outside the table (none come from the lexer or the engine) are
// written as "call-site".
class JsonWriter : public TokenSink {
 public:
  JsonWriter(std::ostream& out, const std::vector<Position>& positions) : out_(out), positions_(positions) {}
  void put(const Token& t) override;
  void finish();

 private:
  void indent();
  void span(SpanId s);
  // {"KEY": "TEXT"FIELDS, "span": S}
  void leaf(const char* key, std::string_view text, const char* fields, SpanId s);

  std::ostream& out_;
  const std::vector<Position>& positions_;
  std::size_t depth_ = 1;
  bool first_ = true;  // no tree yet in the current array
  bool started_ = false;
};

std::string to_json(const TokenStream& ts, const std::vector<Position>& positions);

}  // namespace kelvo::tools
