// The parse cursor: a position in one level of a token stream.
//
// A cursor sees the token trees between two indices of a stream; entering a
// group gives a cursor over the group's inside, whose end is the group's
// closing delimiter. Copying a cursor is cheap, so trying an alternative is
// copying the cursor. Errors are raised at the current token (for a group,
// its opening delimiter); at the end of the range the message gets the prefix
// "unexpected end of input, " and the span of the enclosing scope.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/node.hpp"

namespace kelvo::syntax {

// Shared by every cursor of one parse: the nesting depth guard and step counter.
struct ParseState {
  static constexpr int kMaxDepth = 256;  // far above real code, far below the stack's limit
  // Steps allowed per token: trying an alternative is cheap, but alternatives tried
  // inside alternatives take time exponential in their nesting. A step is a guarded
  // level or a token consumed (a raw token tree costs its length), so the budget
  // bounds the parse's work, not only its count of nested attempts. Real code takes
  // at most 2 steps per token (every file of the corpus), so this leaves wide room.
  static constexpr std::size_t kStepsPerToken = 64;
  int depth = 0;
  std::size_t steps = 0;
  std::size_t max_steps = 0;  // from the longest stream a cursor of this parse covers
};

class Cursor {
 public:
  // A cursor over a whole stream; `end_span` is the span of the enclosing scope.
  Cursor(const TokenStream& ts, ParseState& state, SpanId end_span = kCallSite)
      : ts_(&ts), state_(&state), pos_(0), end_(ts.size()), end_span_(end_span) {
    state.max_steps = std::max(state.max_steps, ParseState::kStepsPerToken * (ts.size() + 64));
  }

  const TokenStream& stream() const { return *ts_; }
  ParseState& state() const { return *state_; }
  std::size_t pos() const { return pos_; }
  std::size_t end() const { return end_; }
  SpanId end_span() const { return end_span_; }

  bool eof() const { return pos_ >= end_; }
  // The first token of the n-th token tree from here, or null past the end.
  const Token* peek(std::size_t n = 0) const;
  // The first token of the n-th token tree, or a placeholder that matches nothing.
  const Token& at(std::size_t n = 0) const;

  bool at(Kw k, std::size_t n = 0) const { return at(n).is(k); }
  bool at_ident(std::size_t n = 0) const { return at(n).is_ident(); }
  bool at_punct(char c, std::size_t n = 0) const { return at(n).is_punct(c); }
  bool at_literal(std::size_t n = 0) const { return at(n).is_literal(); }
  bool at_group(Delim d, std::size_t n = 0) const { return at(n).is_open(d); }
  // A multi-character operator (`::`, `->`, `..=`): consecutive punctuation, all but the last joint.
  bool at(Op op) const { return at_puncts(spelling(op)); }
  // The same for any characters (the operator table of expressions).
  bool at_puncts(std::string_view chars) const;

  // The span of the current token, or the enclosing scope's span at the end.
  SpanId span() const { return eof() ? end_span_ : (*ts_)[pos_].span; }
  // An error at the current position, by the "unexpected end of input, " rule.
  Error error(std::string_view message) const;

  // Consumes the current token tree's first token (a single token; not a group).
  Token bump();
  // Consumes the whole current token tree and returns its tokens.
  TokenStream bump_tree();
  // Consumes an operator of several characters into `node` (at must hold).
  void bump(Op op, Node& node) { bump_puncts(spelling(op), node); }
  void bump_puncts(std::string_view chars, Node& node);
  // Consumes the current token into `node`.
  void bump_into(Node& node) { node.add(bump()); }

  // Consumes the current token when it is the keyword `k` (into `node`); returns whether it did.
  bool eat(Kw k, Node& node);
  bool eat_punct(char c, Node& node);
  bool eat(Op op, Node& node);
  // Like eat_punct, but fails with "expected `c`" at the current position.
  Status expect_punct(char c, Node& node);
  // Like eat, but fails with "expected `as`" (the keyword's or operator's spelling) at the current position.
  Status expect(Kw k, Node& node);
  Status expect(Op op, Node& node);

  // Group entry. The cursor stands on an Open token of delimiter `d`:
  // the open token goes into `node`, the returned cursor covers the inside,
  // and this cursor moves past the group. Call `close_group` with the inner
  // cursor after parsing the inside, to add the closing token to `node`.
  Cursor enter_group(Node& node);
  void close_group(const Cursor& inner, Node& node) const;
  // Like enter_group, but fails with "expected parentheses" / "expected curly braces" /
  // "expected square brackets" when the current token is not a group of that delimiter.
  Result<Cursor> expect_group(Delim d, Node& node);

  // Moves to another position of the same range (for backtracking: prefer copying the cursor).
  void reset(std::size_t pos) { pos_ = pos; }

 private:
  Cursor(const TokenStream* ts, ParseState* state, std::size_t pos, std::size_t end, SpanId end_span)
      : ts_(ts), state_(state), pos_(pos), end_(end), end_span_(end_span) {}

  const TokenStream* ts_;
  ParseState* state_;
  std::size_t pos_;
  std::size_t end_;
  SpanId end_span_;
};

// Guards one level of nesting; parsers of nested constructs hold one and fail when it is not ok.
class DepthGuard {
 public:
  explicit DepthGuard(const Cursor& cur) : state_(cur.state()) {
    ++state_.depth;
    ++state_.steps;
  }
  ~DepthGuard() { --state_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() const { return state_.depth <= ParseState::kMaxDepth && state_.steps <= state_.max_steps; }
  // The error to return when !ok(): raised at the current token.
  static Error too_deep(const Cursor& cur) { return cur.error("nesting too deep"); }

 private:
  ParseState& state_;
};

// Collects the alternatives tried at one position and composes the error
// message: "expected A", "expected A or B", "expected one of: A, B, C", or
// "unexpected token" / "unexpected end of input" when nothing was tried.
class Lookahead {
 public:
  explicit Lookahead(const Cursor& cur) : cur_(cur) {}
  // Records `display` as tried; returns `matched` unchanged.
  bool check(bool matched, std::string_view display) {
    if (!matched) tried_.emplace_back(display);
    return matched;
  }
  bool peek(Kw k, std::string_view display) { return check(cur_.at(k), display); }
  bool peek_punct(char c, std::string_view display) { return check(cur_.at_punct(c), display); }
  Error error() const;

 private:
  const Cursor& cur_;
  std::vector<std::string> tried_;
};

}  // namespace kelvo::syntax
