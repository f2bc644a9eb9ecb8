/*
 * Walks a balanced token stream one tree at a time, a whole group counting as one step of
 * lookahead. The predicates go through tree_token or puncts_here, which ask look() first and match
 * nothing when it refuses. Consuming goes through bump, bump_tree or enter_group, which call
 * consumed() and add to the step count in the ParseState that a cursor shares with those of its
 * inner groups.
 */
#include "platform/syntax/cursor.hpp"

#include <algorithm>
#include <span>

namespace kelvo::syntax {
namespace {

// Matches nothing: the answer of `at` past the end.
const Token& placeholder() {
  // A Close answers false to the identifier, punctuation, literal and open tests, and its keyword
  // is None. It is static because `at` returns a reference to it.
  static const Token kNone = Token::close(Delim::None, kCallSite);
  return kNone;
}

std::string_view group_name(Delim d) {
  switch (d) {
    case Delim::Paren: return diagnostic<Diag::ExpectedParentheses>();
    case Delim::Brace: return diagnostic<Diag::ExpectedCurlyBraces>();
    case Delim::Bracket: return diagnostic<Diag::ExpectedSquareBrackets>();
    case Delim::None: return diagnostic<Diag::ExpectedInvisibleGroup>();
  }
  return diagnostic<Diag::ExpectedGroup>();
}

}  // namespace

Cursor::Cursor(const TokenStream& ts, ParseState& state, SpanId end_span)
    : ts_(&ts), state_(&state), pos_(0), end_(ts.size()), end_span_(end_span) {
  // The limit only grows, so a further cursor over a shorter stream does not lower it. The 64
  // gives even an empty stream an allowance: 36 tokens get 100 times kStepsPerToken.
  state.max_steps = std::max(state.max_steps, ParseState::kStepsPerToken * (ts.size() + 64));
  state.tree.attach(ts);
}

// In `a ( b ) !`, from `a`, n = 1 gives the Open and n = 2 gives `!`, since tree_end jumps from
// index 1 to 4. Null means past the end of this cursor's range, or that look() refused.
const Token* Cursor::tree_token(std::size_t n) const {
  if (!look()) return nullptr;
  std::size_t i = pos_;
  for (; n > 0 && i < end_; --n) i = ts_->tree_end(i);
  return i < end_ ? &(*ts_)[i] : nullptr;
}

bool Cursor::puncts_here(std::string_view chars) const {
  if (!look()) return false;
  std::size_t i = pos_;
  for (std::size_t k = 0; k < chars.size(); ++k, ++i) {
    if (i >= end_) return false;
    const Token& t = (*ts_)[i];
    if (!t.is_punct(chars[k])) return false;
    // All but the last character must be joint, so `: :` is not `::`. The last one's spacing is
    // not looked at: `:` also matches the start of `::`, so test the longer operator first.
    if (k + 1 < chars.size() && t.spacing() != Spacing::Joint) return false;
  }
  return true;
}

// The predicates are the parser's hottest path, and -Og inlines none of the small functions
// under them on its own: flattened, each is one call.
[[gnu::flatten]] const Token* Cursor::peek(std::size_t n) const { return tree_token(n); }

[[gnu::flatten]] const Token& Cursor::at(std::size_t n) const {
  const Token* t = tree_token(n);
  return t ? *t : placeholder();
}

[[gnu::flatten]] bool Cursor::at(Kw k, std::size_t n) const {
  const Token* t = tree_token(n);
  return t && t->is(k);
}

[[gnu::flatten]] bool Cursor::at_ident(std::size_t n) const {
  const Token* t = tree_token(n);
  return t && t->is_ident();
}

[[gnu::flatten]] bool Cursor::at_punct(char c, std::size_t n) const {
  const Token* t = tree_token(n);
  return t && t->is_punct(c);
}

[[gnu::flatten]] bool Cursor::at_literal(std::size_t n) const {
  const Token* t = tree_token(n);
  return t && t->is_literal();
}

[[gnu::flatten]] bool Cursor::at_group(Delim d, std::size_t n) const {
  const Token* t = tree_token(n);
  return t && t->is_open(d);
}

[[gnu::flatten]] bool Cursor::at(Op op) const { return puncts_here(spelling(op)); }

[[gnu::flatten]] bool Cursor::at_puncts(std::string_view chars) const { return puncts_here(chars); }

Error Cursor::error(std::string_view message) const {
  if (eof()) return Error(diagnostic<Diag::EndOfInputInstead>(message), end_span_);
  return Error(message, (*ts_)[pos_].span);
}

// Requires a token at pos_, which is not checked. The reference points into the stream, so it
// stays good after the cursor moves on.
const Token& Cursor::bump() {
  const Token& t = (*ts_)[pos_];
  consumed();
  ++pos_;  // callers never bump an Open: groups are entered or taken whole
  ++state_->steps;
  return t;
}

void Cursor::bump_tree() {
  consumed();
  std::size_t e = ts_->tree_end(pos_);
  // A skipped group costs all its tokens, 3 for `( b )`, while enter_group charges 1 and leaves
  // the contents to the inner cursor.
  state_->steps += e - pos_;
  pos_ = e;
}

void Cursor::bump_puncts(std::string_view chars) {
  for (std::size_t k = 0; k < chars.size(); ++k) bump();
}

[[gnu::flatten]] bool Cursor::eat(Kw k) {
  const Token* t = tree_token(0);
  if (!t || !t->is(k)) return false;
  bump();
  return true;
}

[[gnu::flatten]] bool Cursor::eat(Op op) {
  // The whole operator is matched before any of it is consumed, so a failed eat leaves the cursor
  // where it was and expect can report the token found there.
  if (!puncts_here(spelling(op))) return false;
  bump(op);
  return true;
}

Status Cursor::expect(Kw k) {
  if (eat(k)) return ok_status();
  return error(diagnostic<Diag::Expected>(spelling(k)));
}

Status Cursor::expect(Op op) {
  if (eat(op)) return ok_status();
  return error(diagnostic<Diag::Expected>(spelling(op)));
}

[[gnu::flatten]] bool Cursor::eat_punct(char c) {
  const Token* t = tree_token(0);
  if (!t || !t->is_punct(c)) return false;
  bump();
  return true;
}

Status Cursor::expect_punct(char c) {
  if (eat_punct(c)) return ok_status();
  return error(diagnostic<Diag::Expected>(std::string_view(&c, 1)));
}

// Requires an Open at pos_. With the Open at 1 and partner 2, the Close is at 3: the inner cursor
// covers only index 2 and this one resumes at 4, whether or not the inner one is read to its end.
// The closing delimiter's span becomes the inner end span, so input that ends too early inside the
// group is reported there.
Cursor Cursor::enter_group() {
  std::size_t close = pos_ + (*ts_)[pos_].partner();
  consumed();
  ++state_->steps;
  Cursor inner(ts_, state_, pos_ + 1, close, (*ts_)[close].span);
  pos_ = close + 1;
  return inner;
}

Result<Cursor> Cursor::expect_group(Delim d) {
  if (!at_group(d)) return error(group_name(d));
  return enter_group();
}

// Words the error by how many alternatives were recorded from begin_ on: none, one, two, or a list
// joined by commas. The span is a view into the shared `tried` vector, so nothing may be added to
// it meanwhile.
Error Lookahead::error() const {
  const std::vector<std::string_view>& all = cur_.state().tried;
  std::span<const std::string_view> tried(all.data() + begin_, all.size() - begin_);
  // At the end of input the error is built directly, because Cursor::error would wrap the message
  // in EndOfInputInstead.
  if (tried.empty()) return cur_.eof() ? Error(diagnostic<Diag::EndOfInput>(), cur_.end_span()) : cur_.error(diagnostic<Diag::UnexpectedToken>());
  if (tried.size() == 1) return cur_.error(diagnostic<Diag::ExpectedTried>(tried[0]));
  if (tried.size() == 2) return cur_.error(diagnostic<Diag::ExpectedTriedTwo>(tried[0], tried[1]));
  std::string list;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (i) list += ", ";
    list += tried[i];
  }
  return cur_.error(diagnostic<Diag::ExpectedTriedMany>(list));
}

}  // namespace kelvo::syntax
