// The attribute's arguments: the record and its parser.
#pragma once

#include <optional>
#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"
#include "src/attr/fields.hpp"
#include "src/attr/level.hpp"

namespace kelvo {

class Leftovers;

// A name or target given as a string literal or as an identifier, kept as written.
class LitStrOrIdent {
 public:
  enum class Kind : std::uint8_t { LitStr, Ident };

  LitStrOrIdent(Kind kind, Token token) : kind_(kind), token_(std::move(token)) {}

  Kind kind() const { return kind_; }
  const Token& token() const { return token_; }
  void to_tokens(TokenStream& out) const { out.push(token_); }

  // A string literal if there is one, else an identifier (keywords refused).
  static Result<LitStrOrIdent> parse(syntax::Cursor& cur);

 private:
  Kind kind_;
  Token token_;
};

// Every field is a value: copying the record is a deep copy.
struct InstrumentArgs {
  std::optional<Level> level_arg;
  std::optional<LitStrOrIdent> name;
  std::optional<LitStrOrIdent> target_arg;
  std::optional<TokenStream> parent;        // an expression, as it goes out (see Field::value)
  std::optional<TokenStream> follows_from;  // an expression, as it goes out
  Skips skip_names;
  bool skip_all = false;
  std::optional<Fields> fields;
  std::optional<EventArgs> error_event_args;
  std::optional<EventArgs> return_event_args;
  std::vector<Error> unrecognized_inputs;  // one per token tree skipped, in input order

  // The level given, or Info.
  Level level() const { return level_arg ? *level_arg : Level(Level::Kind::Info); }
  // The target as written, or `module_path!()` with call-site spans.
  TokenStream target() const;
  // One brace group holding a deprecation-warning block per unrecognized input (`{}` when none).
  TokenStream warnings() const;

  // The record grammar over the rest of `cur`'s range.
  static Result<InstrumentArgs> parse(syntax::Cursor& cur, Leftovers& leftovers);
  // The whole argument stream: the record, then the check that no nested list left tokens unread.
  static Result<InstrumentArgs> parse_stream(const TokenStream& args);
};

}  // namespace kelvo
