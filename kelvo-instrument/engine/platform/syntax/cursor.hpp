// The parse cursor: a position in one level of a token stream.
//
// A cursor sees the token trees between two indices of a stream; entering a
// group gives a cursor over the group's inside, whose end is the group's
// closing delimiter. Errors are raised at the current token (for a group,
// its opening delimiter); at the end of the range the message gets the prefix
// "unexpected end of input, " and the span of the enclosing scope.
//
// The cursors of one parse build one SyntaxTree: a node is opened at the
// cursor's position and completed by the cursor that stands past its last
// token; the tokens consumed in between are the node's. Trying an alternative
// is saving the cursor (its position and the tree's size) and restoring it
// when the alternative fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/tree.hpp"

namespace kelvo::syntax {

// Shared by every cursor of one parse: the nesting depth guard and the step counters.
struct ParseState {
  static constexpr int kMaxDepth = 256;  // far above real code, far below the stack's limit
  // Steps allowed per token: trying an alternative is cheap, but alternatives tried
  // inside alternatives take time exponential in their nesting. A step is a guarded
  // level or a token consumed (a raw token tree costs its length), so the budget
  // bounds the parse's work, not only its count of nested attempts. Real code takes
  // at most 2 steps per token (every file of the corpus), so this leaves wide room.
  static constexpr std::size_t kStepsPerToken = 64;
  // Looks at the input allowed in a row without consuming a token. No look-ahead of the
  // grammar comes near; a loop that makes no progress reaches it in milliseconds, and from
  // then on every cursor of the parse is at its end and every guard fails, so the parse
  // unwinds and its entry reports `stuck_error`.
  static constexpr std::size_t kMaxIdleSteps = 1'000'000;
  int depth = 0;
  std::size_t steps = 0;
  std::size_t max_steps = 0;  // from the longest stream a cursor of this parse covers
  std::size_t idle = 0;
  bool stuck = false;
  TreeBuilder tree;  // over the stream of the parse's first cursor
  // What the parse's lookaheads tried, each one's after those of the lookaheads alive when it
  // began: one array for them all, so that trying alternatives allocates once per parse.
  std::vector<std::string_view> tried;

  static Error stuck_error() { return Error(diagnostic<Diag::ParserStuck>(), kCallSite); }
    // The result of a parse, or the internal error when the parser got stuck on the way.
  template <class T>
  Result<T> finish(Result<T> r) const {
    if (stuck) return stuck_error();
    return r;
  }
};

// A node being parsed: where it starts, and its kind, which may still change until it
// completes (`x.f` becomes a method call at `(`). Each one opened is completed or abandoned
// once, or the cursor restored to before it (debug builds check it when the tree is finished).
struct Open {
  TreeBuilder::Marker marker;
  SyntaxKind kind;
};

class Cursor {
 public:
  // A cursor over a whole stream; `end_span` is the span of the enclosing scope.
  Cursor(const TokenStream& ts, ParseState& state, SpanId end_span = kCallSite);

  const TokenStream& stream() const { return *ts_; }
  ParseState& state() const { return *state_; }
  std::size_t pos() const { return pos_; }
  std::size_t end() const { return end_; }
  SpanId end_span() const { return end_span_; }

  bool eof() const { return pos_ >= end_ || state_->stuck; }
  // The first token of the n-th token tree from here, or null past the end.
  const Token* peek(std::size_t n = 0) const;
  // The first token of the n-th token tree, or a placeholder that matches nothing.
  const Token& at(std::size_t n = 0) const;

  bool at(Kw k, std::size_t n = 0) const;
  bool at_ident(std::size_t n = 0) const;
  bool at_punct(char c, std::size_t n = 0) const;
  bool at_literal(std::size_t n = 0) const;
  bool at_group(Delim d, std::size_t n = 0) const;
  // A multi-character operator (`::`, `->`, `..=`): consecutive punctuation, all but the last joint.
  bool at(Op op) const;
  // The same for any characters (the operator table of expressions).
  bool at_puncts(std::string_view chars) const;

  // The span of the current token, or the enclosing scope's span at the end.
  SpanId span() const { return eof() ? end_span_ : (*ts_)[pos_].span; }
  // An error at the current position, by the "unexpected end of input, " rule.
  Error error(std::string_view message) const;

  // Consumes the current token tree's first token (a single token; not a group).
  const Token& bump();
  // Consumes the whole current token tree.
  void bump_tree();
  // Consumes an operator of several characters (at must hold).
  void bump(Op op) { bump_puncts(spelling(op)); }
  void bump_puncts(std::string_view chars);

  // Consumes the current token when it is the keyword `k`; returns whether it did.
  bool eat(Kw k);
  bool eat_punct(char c);
  bool eat(Op op);
  // Like eat_punct, but fails with "expected `c`" at the current position.
  Status expect_punct(char c);
  // Like eat, but fails with "expected `as`" (the keyword's or operator's spelling) at the current position.
  Status expect(Kw k);
  Status expect(Op op);

  // Group entry. The cursor stands on an Open token: the returned cursor covers
  // the inside, and this cursor moves past the group (so a node completed by it
  // holds both delimiters).
  Cursor enter_group();
  // Like enter_group, but fails with "expected parentheses" / "expected curly braces" /
  // "expected square brackets" when the current token is not a group of that delimiter.
  Result<Cursor> expect_group(Delim d);

  // The tree being built.
  const SyntaxTree& tree() const { return state_->tree.tree(); }
  // The current position in the tree: a node opened here has what completes after it as children.
  TreeBuilder::Marker mark() const { return state_->tree.mark(pos_); }
  // Opens a node at the current token.
  Open open(SyntaxKind k) const { return Open{state_->tree.open(pos_), k}; }
  // Opens a node at a position marked earlier.
  Open open_at(TreeBuilder::Marker position, SyntaxKind k) const { return Open{state_->tree.open_at(position), k}; }
  // Opens a node around the completed `first` and what follows it.
  Open open_before(NodeId first, SyntaxKind k) const { return Open{state_->tree.open_before(first), k}; }
  // Completes `n`, its last token the one before the cursor.
  NodeId complete(const Open& n) const { return state_->tree.complete(n.marker, n.kind, pos_); }
  // Gives up `n`, opened and not to be completed: another node stands in its place.
  void abandon(const Open& n) const { state_->tree.abandon(n.marker); }
  // Completes `n` as one raw node that holds an error: what it covers is not read (it has no
  // children), as a body the grammar could not read.
  NodeId complete_error(const Open& n) const {
    NodeId id = complete(n);
    state_->tree.flag_error(id);
    return id;
  }
  // A node of kind `k` holding just the current token.
  NodeId bump_node(SyntaxKind k) {
    Open n = open(k);
    bump();
    return complete(n);
  }
  // Takes back the completion of `n`, the last node, to complete it again later: with the
  // tokens consumed since, or (its marker moved back) with the nodes before it as children.
  Open reopen(NodeId n) const {
    SyntaxKind k = tree().kind(n);
    return Open{state_->tree.reopen(n), k};
  }
  // Removes the last node `n`, its children left to the node that completes around them.
  void dissolve(NodeId n) const { state_->tree.dissolve(n); }

  // Backtracking: a saved cursor restores the position and cuts off the nodes made since.
  struct Saved {
    std::size_t pos;
    TreeBuilder::Checkpoint nodes;
  };
  Saved save() const { return Saved{pos_, state_->tree.checkpoint()}; }
  void restore(const Saved& s) {
    pos_ = s.pos;
    state_->tree.rollback(s.nodes);
  }

  // Moves to another position of the same range (for backtracking: prefer copying the cursor).
  void reset(std::size_t pos) { pos_ = pos; }

 private:
  // Counts one look at the input; false once the parse is stuck.
  bool look() const {
    if (++state_->idle > ParseState::kMaxIdleSteps) state_->stuck = true;
    return !state_->stuck;
  }
  // What `peek` and `at_puncts` answer, for the predicates built on them (defined beside them).
  inline const Token* tree_token(std::size_t n) const;
  inline bool puncts_here(std::string_view chars) const;
  void consumed() const { state_->idle = 0; }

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
  bool ok() const {
    return state_.depth <= ParseState::kMaxDepth && state_.steps <= state_.max_steps && !state_.stuck;
  }
  // The error to return when !ok(): raised at the current token.
  static Error too_deep(const Cursor& cur) {
    return cur.state().stuck ? ParseState::stuck_error() : cur.error(diagnostic<Diag::NestingTooDeep>());
  }

 private:
  ParseState& state_;
};

// Collects the alternatives tried at one position and composes the error
// message: "expected A", "expected A or B", "expected one of: A, B, C", or
// "unexpected token" / "unexpected end of input" when nothing was tried.
// Its alternatives go to the parse's `tried`, so a lookahead records only while
// it is the parse's latest alive (a local of the innermost call, as all are).
class Lookahead {
 public:
  explicit Lookahead(const Cursor& cur) : cur_(cur), begin_(cur.state().tried.size()) {}
  ~Lookahead() { cur_.state().tried.resize(begin_); }
  Lookahead(const Lookahead&) = delete;
  Lookahead& operator=(const Lookahead&) = delete;
  // Records `display` as tried; returns `matched` unchanged. The text is kept as a view:
  // a literal or a vocabulary's, never a temporary.
  bool check(bool matched, std::string_view display) {
    if (!matched) cur_.state().tried.push_back(display);
    return matched;
  }
  bool peek(Kw k, std::string_view display) { return check(cur_.at(k), display); }
  Error error() const;

 private:
  const Cursor& cur_;
  std::size_t begin_;  // where this lookahead's alternatives start in the parse's `tried`
};

}  // namespace kelvo::syntax
