#include "platform/syntax/cursor.hpp"

namespace kelvo::syntax {
namespace {

// Matches nothing: the answer of `at` past the end.
const Token& placeholder() {
  static const Token kNone = Token::close(Delim::None, kCallSite);
  return kNone;
}

const char* group_name(Delim d) {
  switch (d) {
    case Delim::Paren: return "expected parentheses";
    case Delim::Brace: return "expected curly braces";
    case Delim::Bracket: return "expected square brackets";
    case Delim::None: return "expected invisible group";
  }
  return "expected group";
}

}  // namespace

const Token* Cursor::peek(std::size_t n) const {
  std::size_t i = pos_;
  while (n > 0 && i < end_) {
    i = ts_->tree_end(i);
    --n;
  }
  return i < end_ ? &(*ts_)[i] : nullptr;
}

const Token& Cursor::at(std::size_t n) const {
  const Token* t = peek(n);
  return t ? *t : placeholder();
}

bool Cursor::at_puncts(std::string_view chars) const {
  std::size_t i = pos_;
  for (std::size_t k = 0; k < chars.size(); ++k, ++i) {
    if (i >= end_) return false;
    const Token& t = (*ts_)[i];
    if (!t.is_punct(chars[k])) return false;
    if (k + 1 < chars.size() && t.spacing != Spacing::Joint) return false;
  }
  return true;
}

Error Cursor::error(std::string_view message) const {
  if (eof()) return Error("unexpected end of input, " + std::string(message), end_span_);
  return Error(std::string(message), (*ts_)[pos_].span);
}

Token Cursor::bump() {
  Token t = (*ts_)[pos_];
  ++pos_;  // callers never bump an Open: groups are entered or taken whole
  ++state_->steps;
  return t;
}

TokenStream Cursor::bump_tree() {
  TokenStream out;
  std::size_t e = ts_->tree_end(pos_);
  out.append_range(*ts_, pos_, e);
  state_->steps += e - pos_;
  pos_ = e;
  return out;
}

void Cursor::bump_puncts(std::string_view chars, Node& node) {
  for (std::size_t k = 0; k < chars.size(); ++k) node.add(bump());
}

bool Cursor::eat(Kw k, Node& node) {
  if (!at(k)) return false;
  node.add(bump());
  return true;
}

bool Cursor::eat(Op op, Node& node) {
  if (!at(op)) return false;
  bump(op, node);
  return true;
}

Status Cursor::expect(Kw k, Node& node) {
  if (eat(k, node)) return ok_status();
  return error("expected `" + std::string(spelling(k)) + "`");
}

Status Cursor::expect(Op op, Node& node) {
  if (eat(op, node)) return ok_status();
  return error("expected `" + std::string(spelling(op)) + "`");
}

bool Cursor::eat_punct(char c, Node& node) {
  if (!at_punct(c)) return false;
  node.add(bump());
  return true;
}

Status Cursor::expect_punct(char c, Node& node) {
  if (eat_punct(c, node)) return ok_status();
  return error(std::string("expected `") + c + "`");
}

Cursor Cursor::enter_group(Node& node) {
  const Token& open = (*ts_)[pos_];
  std::size_t close = pos_ + open.partner;
  node.add(open);
  ++state_->steps;
  Cursor inner(ts_, state_, pos_ + 1, close, (*ts_)[close].span);
  pos_ = close + 1;
  return inner;
}

void Cursor::close_group(const Cursor& inner, Node& node) const { node.add((*ts_)[inner.end_]); }

Result<Cursor> Cursor::expect_group(Delim d, Node& node) {
  if (!at_group(d)) return error(group_name(d));
  return enter_group(node);
}

Error Lookahead::error() const {
  if (tried_.empty()) return cur_.eof() ? Error("unexpected end of input", cur_.end_span()) : cur_.error("unexpected token");
  std::string msg;
  if (tried_.size() == 1) {
    msg = "expected " + tried_[0];
  } else if (tried_.size() == 2) {
    msg = "expected " + tried_[0] + " or " + tried_[1];
  } else {
    msg = "expected one of: ";
    for (std::size_t i = 0; i < tried_.size(); ++i) {
      if (i) msg += ", ";
      msg += tried_[i];
    }
  }
  return cur_.error(msg);
}

}  // namespace kelvo::syntax
