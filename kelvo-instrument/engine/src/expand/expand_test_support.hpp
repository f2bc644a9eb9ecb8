// Test fixtures of the expansion: token streams and syntax trees from text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"
#include "platform/syntax/parser.hpp"
#include "platform/syntax/views.hpp"
#include "src/attr/instrument_args.hpp"

namespace kelvo::test {

// Rust text as tokens; the flat token i gets the span `first_span + i`, as the
// lexer numbers an invocation's input, so spans in outputs can be traced back.
inline TokenStream lex(std::string_view text, SpanId first_span = 1) {
  auto lexed = lex_tokens(text);
  if (!lexed.ok()) {
    ADD_FAILURE() << "lex error: " << lexed.error().message() << " in " << text;
    return TokenStream();
  }
  TokenStream out;
  for (Token t : lexed->tokens()) {
    t.span = t.span - 1 + first_span;
    out.push(t);
  }
  return out;
}

// Rust text rendered canonically: what an output is compared with.
inline std::string text(std::string_view rust) { return render(lex(rust)); }

// The span of the `n`-th token of `ts` (0-based) that renders as `word`.
inline SpanId span_of(const TokenStream& ts, std::string_view word, int n = 0) {
  for (const Token& t : ts.tokens())
    if (render_token(t) == word && n-- == 0) return t.span;
  ADD_FAILURE() << "no token " << word;
  return kCallSite;
}

// A parse of all of a stream, with the tokens its tree is over; a failure is a test failure
// (and the tree then that of `fallback`, which must parse).
struct Parsed {
  template <class Parse>
  Parsed(TokenStream ts, Parse parse, std::string_view fallback) : tokens(std::make_unique<TokenStream>(std::move(ts))) {
    if (build(parse)) return;
    *tokens = lex(fallback);
    build(parse);
  }
  syntax::NodeView view() const { return syntax::view(tree, root); }

  std::unique_ptr<TokenStream> tokens;  // where the tree points, whatever moves the Parsed
  syntax::SyntaxTree tree;
  syntax::NodeId root;

 private:
  template <class Parse>
  bool build(Parse parse) {
    syntax::ParseState state;
    syntax::Cursor cur(*tokens, state);
    auto r = parse(cur);
    if (!r.ok() || !cur.eof()) {
      ADD_FAILURE() << (r.ok() ? "tokens left in " : "parse error: " + r.error().message() + " in ") << render(*tokens);
      return false;
    }
    root = *r;
    tree = std::move(state.tree).finish();
    return true;
  }
};

inline Parsed type(std::string_view t) {
  return Parsed(lex(t), [](syntax::Cursor& c) { return syntax::parse_type(c); }, "_");
}
inline Parsed pattern(std::string_view p) {
  return Parsed(lex(p), [](syntax::Cursor& c) { return syntax::parse_pattern(c); }, "_");
}
inline Parsed expr(std::string_view e, SpanId first_span = 1) {
  return Parsed(lex(e, first_span), [](syntax::Cursor& c) { return syntax::parse_expr(c); }, "0");
}
inline Parsed path(std::string_view p) {
  return Parsed(lex(p), [](syntax::Cursor& c) { return syntax::parse_path(c, syntax::PathStyle::Expr); }, "x");
}

// A function item parsed completely, with the tokens its tree is over; a failure is a
// test failure (and the tree then that of `fn parse_failed() {}`).
struct ParsedFn {
  explicit ParsedFn(TokenStream ts) : tokens(std::make_unique<TokenStream>(std::move(ts))) {
    auto r = syntax::parse_fn_item(*tokens);
    if (!r.ok()) {
      ADD_FAILURE() << "parse error: " << r.error().message() << " in " << render(*tokens);
      *tokens = lex("fn parse_failed() {}");
      r = syntax::parse_fn_item(*tokens);
    }
    tree = std::move(r).value();
  }
  syntax::FnView fn() const { return syntax::FnView{{&tree, tree.root()}}; }

  std::unique_ptr<TokenStream> tokens;  // where the tree points, whatever moves the ParsedFn
  syntax::SyntaxTree tree;
};

// Attribute arguments from text; their spans start at 1000, apart from an item's.
inline InstrumentArgs args(std::string_view a) {
  auto r = InstrumentArgs::parse_stream(lex(a, 1000));
  if (!r.ok()) {
    ADD_FAILURE() << "argument error: " << r.error().message() << " in " << a;
    return InstrumentArgs();
  }
  return std::move(r).value();
}

}  // namespace kelvo::test
