// Test support: token streams from Rust text, and spans named by the token they belong to.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/lex/error.hpp"
#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo::testing {

// The tokens of `text` (which must lex); the i-th flat token carries span i + 1.
inline TokenStream toks(std::string_view text) {
  Result<TokenStream> r = lex_tokens(text);
  if (!r) {
    ADD_FAILURE() << "does not lex: " << text << ": " << r.error().message();
    return TokenStream();
  }
  return std::move(r).value();
}

// Names a span of `ts` by its token: "cs" for the call site, else the token's text, with "#N"
// when it is the N-th token of that text (N > 1); a closing delimiter is named by its character.
inline std::string where(const TokenStream& ts, SpanId span) {
  if (span == kCallSite) return "cs";
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (ts[i].span != span) continue;
    const std::string text = render_token(ts[i]);
    int n = 0;
    for (std::size_t j = 0; j <= i; ++j) n += render_token(ts[j]) == text;
    return n > 1 ? text + "#" + std::to_string(n) : text;
  }
  return "span " + std::to_string(span) + " (not in the stream)";
}

// An error as "message @ where".
inline std::string describe(const TokenStream& ts, const Error& error) {
  return error.message() + " @ " + where(ts, error.span());
}

// One row of a table: an input text and what the test expects of it.
struct Case {
  std::string_view input;
  std::string expected;
};

// Expects `run(input)` to be `expected` for every row.
template <std::size_t N, class Run>
void expect_table(const Case (&cases)[N], Run run) {
  for (const Case& c : cases) EXPECT_EQ(run(c.input), c.expected) << c.input;
}

// A cursor over the tokens of a text, for the parser of one construct. Not copyable: the
// cursor points into the stream and the state.
struct Parsing {
  TokenStream ts;
  syntax::ParseState state;
  syntax::Cursor cur;

  explicit Parsing(std::string_view text) : ts(toks(text)), cur(ts, state) {}
  Parsing(const Parsing&) = delete;
  Parsing& operator=(const Parsing&) = delete;
  std::string error(const Error& e) const { return describe(ts, e); }
};

}  // namespace kelvo::testing
