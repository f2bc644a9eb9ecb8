// Tokens a nested list left unread. A list parser that stops early does not
// fail at once: the first such token is noted and reported once the whole
// argument parse has succeeded, so that an earlier error still wins.
#pragma once

#include <optional>

#include "platform/lex/error.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo {

class Leftovers {
 public:
  // Notes the token at `inner` (a cursor inside a group of delimiter `d`) unless it is at its end.
  void note(const syntax::Cursor& inner, Delim d);
  // "unexpected token, expected `)`" (or `}` / `]`) at the first token noted, if any.
  const std::optional<Error>& error() const { return first_; }

 private:
  std::optional<Error> first_;
};

}  // namespace kelvo
