// Verbosity levels and the optional list after `err` / `ret`.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo {

// One verbosity level: a fixed one, or a path written by the user and printed as written.
class Level {
 public:
  enum class Kind : std::uint8_t { Trace, Debug, Info, Warn, Error, Path };

  Level(Kind fixed = Kind::Info) : kind_(fixed) {}  // a Kind::Path made so prints nothing
  explicit Level(TokenStream path) : kind_(Kind::Path), path_(std::move(path)) {}

  Kind kind() const { return kind_; }
  // The path of a Kind::Path level, else null.
  const TokenStream* path() const { return path_ ? &*path_ : nullptr; }

  // `::kelvo::Level::INFO` and its kin with call-site spans; a path as written, with its spans.
  void to_tokens(TokenStream& out) const;
  TokenStream tokens() const;

 private:
  Kind kind_;
  std::optional<TokenStream> path_;  // the path's tokens as written
};

// Parses `level = VALUE` (the cursor stands at the keyword `level`).
Result<Level> parse_level(syntax::Cursor& cur);

enum class FormatMode : std::uint8_t { Default, Display, Debug };

// The arguments of one `err` or `ret`.
struct EventArgs {
  std::optional<Level> level_arg;
  FormatMode format_mode = FormatMode::Default;

  // The level given in the list, or `default_level` when none was.
  Level level(const Level& default_level) const { return level_arg ? *level_arg : default_level; }
};

class Leftovers;
// Parses the optional parenthesised list after `err` / `ret` (the cursor stands just after the
// keyword). Tokens the list leaves unread are noted in `leftovers`.
Result<EventArgs> parse_event_args(syntax::Cursor& cur, Leftovers& leftovers);

}  // namespace kelvo
