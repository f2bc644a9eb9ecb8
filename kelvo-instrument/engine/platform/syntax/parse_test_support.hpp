// Shared by the parser tests: lexing a snippet, parsing all of it, checking the
// printed tree against the input and saying where an error points.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "platform/syntax/parse_internal.hpp"
#include "platform/syntax/views.hpp"
#include "testing/syntax_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo::syntax::test {

inline Lexed lex_ok(std::string_view src) {
  LexResult r = lex(src);
  if (auto* e = std::get_if<LexError>(&r)) {
    ADD_FAILURE() << "does not lex: " << src << ": " << e->message;
    return {};
  }
  return std::get<Lexed>(std::move(r));
}

// `in` with each `$( ... )$` made an invisible group, as a declarative macro passes its
// fragments (`$v:vis`, `$t:ty`, `$b:block`, `$p:path`, `$i:item`); the spans stay.
inline TokenStream macro_made(const TokenStream& in) {
  TokenStream out;
  std::vector<bool> invisible;  // per open group
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    if (t.is_punct('$') && i + 1 < in.size() && in[i + 1].is_open(Delim::Paren)) {
      out.open(Delim::None, in[i + 1].span);
      invisible.push_back(true);
      ++i;
    } else if (t.is_open()) {
      out.open(t.delim(), t.span);
      invisible.push_back(false);
    } else if (t.is_close()) {
      out.close(t.span);
      if (invisible.back()) ++i;  // the `$` after `)`
      invisible.pop_back();
    } else {
      out.push(t);
    }
  }
  return out;
}
inline TokenStream macro_made(std::string_view src) { return macro_made(lex_ok(src).tokens); }

// The tree of a parse with every invariant the verifier checks, else a test failure.
inline void expect_valid(const SyntaxTree& t, bool whole) { EXPECT_EQ(t.verify(kMaxTreeHeight, whole), ""); }

// A parse kept whole: the view of its root node, over a tree (and tokens, when the parse
// copied them) on the heap, so that moving it leaves the view valid.
struct Parsed : NodeView {
  Parsed(std::unique_ptr<const TokenStream> ts, SyntaxTree t, NodeId root)
      : NodeView{nullptr, root},
        owned_stream(std::move(ts)),
        owned_tree(std::make_unique<const SyntaxTree>(std::move(t))) {
    tree = owned_tree.get();
  }
  std::unique_ptr<const TokenStream> owned_stream;  // null when the tree is over the caller's
  std::unique_ptr<const SyntaxTree> owned_tree;
};

// A whole-stream parse (parse_file, parse_fn_item), verified; the stream must outlive it.
inline Result<Parsed> whole(Result<SyntaxTree> r) {
  if (!r) return std::move(r).error();
  expect_valid(*r, true);
  NodeId root = r->root();
  return Parsed(nullptr, std::move(r).value(), root);
}

// `parse` over the whole stream (copied): tokens left over are an error. A node it yields
// comes verified, as a Parsed; an identifier token as it is.
template <class F>
auto parse_all(const TokenStream& in, F&& parse) {
  auto ts = std::make_unique<const TokenStream>(in);
  ParseState state;
  Cursor cur(*ts, state);
  auto n = parse(cur);
  using Value = std::remove_cvref_t<decltype(n.value())>;
  using Out = std::conditional_t<std::is_same_v<Value, NodeId>, Parsed, Value>;
  if (!n) return state.finish<Out>(std::move(n).error());
  Status end = expect_end(cur);
  if (!end) return state.finish<Out>(std::move(end).error());
  if constexpr (std::is_same_v<Value, NodeId>) {
    expect_valid(cur.tree(), true);
    if (state.stuck) return Result<Out>(ParseState::stuck_error());
    NodeId root = *n;
    return Result<Out>(Parsed(std::move(ts), std::move(state.tree).finish(), root));
  } else {
    return state.finish<Out>(std::move(n).value());
  }
}

// `parse` over the whole stream `ts`, which must outlive the tree: tokens left over are an
// error. The tree comes verified, the node parsed its root.
template <class F>
Result<SyntaxTree> parse_tree(const TokenStream& ts, F&& parse) {
  ParseState state;
  Cursor cur(ts, state);
  Result<NodeId> n = parse(cur);
  if (!n) return state.finish<SyntaxTree>(std::move(n).error());
  Status end = expect_end(cur);
  if (!end) return state.finish<SyntaxTree>(std::move(end).error());
  expect_valid(cur.tree(), true);
  return std::move(state.tree).finish();
}

// The column an error points at in a one-line source; 0 for the call site (end of input).
inline std::uint32_t error_column(const Lexed& lx, const Error& e) {
  return e.span() == kCallSite ? 0 : lx.positions[e.span()].col;
}

// Parses `src` whole and checks that the tree prints back the input, spans included.
template <class F>
std::optional<Parsed> round_trip(std::string_view src, F&& parse) {
  Lexed lx = lex_ok(src);
  auto r = parse_all(lx.tokens, parse);
  if (!r) {
    ADD_FAILURE() << src << "\n  fails: " << r.error().message() << " at column " << error_column(lx, r.error());
    return std::nullopt;
  }
  EXPECT_EQ(render_with_spans(r->tokens()), render_with_spans(lx.tokens)) << src;
  return std::move(r).value();
}

// An invalid input, the message and the column where it is reported (0: end of input).
struct BadCase {
  std::string_view src;
  std::string_view message;
  std::uint32_t column;
};

template <class F>
void expect_error(const BadCase& c, F&& parse) {
  Lexed lx = lex_ok(c.src);
  auto r = parse_all(lx.tokens, parse);
  if (r) {
    ADD_FAILURE() << c.src << "\n  parses, expected: " << c.message;
    return;
  }
  EXPECT_EQ(r.error().message(), c.message) << c.src;
  EXPECT_EQ(error_column(lx, r.error()), c.column) << c.src << ": " << r.error().message();
}

// The kinds of a node's child nodes, space separated.
inline std::string child_kinds(const NodeView& n) {
  std::string out;
  for (const NodeView& c : n.children()) {
    if (!out.empty()) out += ' ';
    out += kind_name(c.kind());
  }
  return out;
}

}  // namespace kelvo::syntax::test
