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

inline Result<Node> parse_expr_text(std::string_view text) {
  return parse_all(lex(text), [](Cursor& c) { return parse_expr(c); });
}

// A tree as `Kind(child child ...)`: paths, literals, names, types, patterns
// and token bodies print as their text; a node's own tokens print in place,
// delimiters left out. `a + b * c` is `BinExpr(a + BinExpr(b * c))`.
inline std::string shape(const Node& n) {
  switch (n.kind) {
    case SyntaxKind::PathExpr: case SyntaxKind::LiteralExpr: case SyntaxKind::Path: case SyntaxKind::NameRef:
    case SyntaxKind::Name: case SyntaxKind::Lifetime: case SyntaxKind::TokenTree: case SyntaxKind::Attr:
    case SyntaxKind::GenericArgList:
      if (n.children.size() == 1 || n.kind != SyntaxKind::PathExpr) return render(n.tokens());
      break;
    default:
      if (is_type(n.kind) || is_pattern(n.kind)) return render(n.tokens());
  }
  std::string out(kind_name(n.kind));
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
  for (const Element& c : n.children) {
    if (c.is_node()) {
      flush();
      put(shape(c.node()));
    } else if (!c.token().is_open() && !c.token().is_close()) {
      run.push(c.token());
    }
  }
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

inline std::string shape_or_error(const Result<Node>& r) {
  return r.ok() ? shape(r.value()) : "error: " + r.error().message();
}

}  // namespace kelvo::syntax::expr_test
