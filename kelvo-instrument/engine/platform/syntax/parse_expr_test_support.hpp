// Test helpers for the expression and statement parsers and the walker, on
// top of the parser tests' shared ones: a compact rendering of a tree's shape
// and errors checked by span.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/lex/render.hpp"
#include "platform/syntax/parse_test_support.hpp"

namespace kelvo::syntax::expr_test {

// Text to tokens; span ids number the flat tokens from 1.
inline TokenStream lex(std::string_view text) { return test::lex_ok(text).tokens; }
using test::parse_all;

inline Result<test::Parsed> parse_expr_text(std::string_view text) {
  return parse_all(lex(text), [](Cursor& c) { return parse_expr(c); });
}

// A tree as `Kind(child child ...)`: paths, literals, names, types, patterns
// and token bodies print as their text; a node's own tokens print in place,
// delimiters left out. `a + b * c` is `BinExpr(a + BinExpr(b * c))`.
inline std::string shape(const NodeView& n) {
  const SyntaxTree& t = *n.tree;
  const NodeRecord& r = n.record();
  switch (n.kind()) {
    case SyntaxKind::PathExpr: case SyntaxKind::LiteralExpr: case SyntaxKind::Path: case SyntaxKind::NameRef:
    case SyntaxKind::Name: case SyntaxKind::Lifetime: case SyntaxKind::TokenTree: case SyntaxKind::Attr:
    case SyntaxKind::GenericArgList:
      // A path expression of one element (its Path node, or one token) is its text.
      if (n.kind() != SyntaxKind::PathExpr || t.children(n.id).size() + t.direct_tokens(n.id).size() == 1)
        return render(n.tokens());
      break;
    default:
      if (is_type(n.kind()) || is_pattern(n.kind())) return render(n.tokens());
  }
  std::string out(kind_name(n.kind()));
  out += '(';
  TokenStream run;
  bool first = true;
  auto put = [&](const std::string& part) {
    if (!first) out += ' ';
    out += part;
    first = false;
  };
  auto flush = [&] {
    if (!run.empty()) put(render(run));
    run = TokenStream();
  };
  // The node's own tokens and its children, in order.
  std::uint32_t pos = r.first_token;
  auto tokens_to = [&](std::uint32_t end) {
    for (; pos < end; ++pos)
      if (!t.stream()[pos].is_open() && !t.stream()[pos].is_close()) run.push(t.stream()[pos]);
  };
  for (const NodeView& c : n.children()) {
    tokens_to(c.record().first_token);
    flush();
    put(shape(c));
    pos = c.record().token_end;
  }
  tokens_to(r.token_end);
  flush();
  return out + ')';
}

// An input that must fail with `message` at `span` (flat token index + 1; 0 is the call site).
struct ErrorCase {
  const char* input;
  const char* message;
  SpanId span;
};

template <class F>
void expect_errors(const std::vector<ErrorCase>& cases, F parse) {
  for (const ErrorCase& c : cases) {
    auto r = parse_all(lex(c.input), parse);
    ASSERT_FALSE(r.ok()) << c.input << " parsed as " << shape(*r);
    EXPECT_EQ(r.error().message(), c.message) << c.input;
    EXPECT_EQ(r.error().span(), c.span) << c.input;
  }
}

inline std::string shape_or_error(const Result<test::Parsed>& r) {
  return r.ok() ? shape(r.value()) : "error: " + r.error().message();
}

}  // namespace kelvo::syntax::expr_test
