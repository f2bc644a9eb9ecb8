// Fuzzes the parser with token streams. The input is lexed as source text when it
// lexes; otherwise its bytes drive a small token-stream builder, so that deep and
// odd streams (unbalanced angle brackets, invisible groups) reach the parser too.
// A parse must never crash, and a successful one must print back its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/lex/lexer.hpp"
#include "platform/syntax/parser.hpp"

namespace {

using namespace kelvo;

// Each byte picks one token; groups nest up to a fixed depth and are closed at the end.
TokenStream build_from_bytes(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kWords[] = {"fn",   "x",     "impl", "for",  "where", "dyn",  "mut",
                                                "self", "const", "pub",  "crate", "as",   "struct", "let",
                                                "match", "if",  "move", "async", "unsafe", "_"};
  static constexpr std::string_view kPunct = "<>:;,=&*+-!#?'|.@~";
  TokenStream ts;
  std::vector<int> open;
  SpanId span = 1;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = data[i];
    switch (b % 5) {
      case 0: ts.ident(kWords[(b / 5) % std::size(kWords)], span++); break;
      case 1: ts.punct(kPunct[(b / 5) % kPunct.size()], (b & 0x80) ? Spacing::Joint : Spacing::Alone, span++); break;
      case 2: ts.literal((b & 0x40) ? "\"s\"" : "1", span++); break;
      case 3:
        if (open.size() < 600) {
          ts.open(static_cast<Delim>((b / 5) % 4), span++);
          open.push_back(1);
        }
        break;
      case 4:
        if (!open.empty()) {
          ts.close(span++);
          open.pop_back();
        }
        break;
    }
  }
  while (!open.empty()) {
    ts.close(span++);
    open.pop_back();
  }
  return ts;
}

void check(const TokenStream& ts) {
  for (auto parse : {syntax::parse_file, syntax::parse_fn_item}) {
    auto r = parse(ts);
    if (!r) continue;
    TokenStream back = r->tokens();
    if (back.size() != ts.size()) std::abort();
    for (std::size_t i = 0; i < ts.size(); ++i)
      if (back[i].text != ts[i].text || back[i].span != ts[i].span || back[i].kind != ts[i].kind) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LexResult lexed = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (auto* ok = std::get_if<Lexed>(&lexed))
    check(ok->tokens);
  else
    check(build_from_bytes(data, size));
  return 0;
}
