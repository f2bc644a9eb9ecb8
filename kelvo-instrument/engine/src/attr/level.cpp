#include "src/attr/level.hpp"

#include <array>
#include <string>
#include <string_view>

#include "platform/syntax/parser.hpp"
#include "src/attr/keywords.hpp"
#include "src/attr/leftovers.hpp"
#include "src/attr/through_groups.hpp"

namespace kelvo {
namespace {

using syntax::Cursor;

// Entries stand in the order of Level::Kind, because to_tokens indexes the table by kind.
// Reordering one without the other would print the wrong constant.
struct FixedLevel {
  Level::Kind kind;
  std::string_view name;      // as written in a string, any ASCII case
  std::string_view constant;  // the constant of `::kelvo::Level`
};

// In order of verbosity; a written integer n names entry n - 1.
constexpr std::array<FixedLevel, 5> kFixed = {{
    {Level::Kind::Trace, "trace", "TRACE"},
    {Level::Kind::Debug, "debug", "DEBUG"},
    {Level::Kind::Info, "info", "INFO"},
    {Level::Kind::Warn, "warn", "WARN"},
    {Level::Kind::Error, "error", "ERROR"},
}};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A plain identifier (a keyword does not start a level path).
bool at_plain_ident(const Cursor& cur) {
  const Token& t = cur.at();
  return t.is_ident() && !is_keyword(t.kw);
}

// `::kelvo::Level::INFO` and its kin, made once: an expansion names its levels several times, and a copy
// of made tokens costs less than spelling them again.
const TokenStream& fixed_tokens(Level::Kind kind) {
  static const std::array<TokenStream, kFixed.size()> kTokens = [] {
    std::array<TokenStream, kFixed.size()> made;
    for (std::size_t i = 0; i < kFixed.size(); ++i) {
      made[i].puncts(Op::PathSep, kCallSite);
      made[i].ident("kelvo", kCallSite);
      made[i].puncts(Op::PathSep, kCallSite);
      made[i].ident("Level", kCallSite);
      made[i].puncts(Op::PathSep, kCallSite);
      made[i].ident(kFixed[i].constant, kCallSite);
      made[i].tell_plain_words();
    }
    return made;
  }();
  return kTokens[static_cast<std::size_t>(kind)];
}

}  // namespace

void Level::to_tokens(TokenStream& out) const {
  if (kind_ == Kind::Path) {
    if (path_) out.append(*path_);
    return;
  }
  out.append(fixed_tokens(kind_));
}

TokenStream Level::tokens() const {
  TokenStream out;
  to_tokens(out);
  return out;
}

namespace {

// The value after `level =`.
Result<Level> parse_level_value(Cursor& cur) {
  syntax::Lookahead la(cur);
  const Token& value = cur.at();
  // An unknown literal is reported at the literal itself.
  if (la.check(value.is_literal() && syntax::is_string_literal(value.text()), "string literal")) {
    Token lit = cur.bump();
    std::optional<std::string> text = syntax::string_literal_value(lit.text());
    for (const FixedLevel& f : kFixed) {
      if (text && equals_ignoring_ascii_case(*text, f.name)) return Level(f.kind);
    }
    return Error(diagnostic<Diag::UnknownLevel>(), lit.span);
  }
  if (la.check(value.is_literal() && syntax::is_integer_literal(value.text()), "integer literal")) {
    Token lit = cur.bump();
    std::optional<std::uint64_t> n = syntax::integer_literal_value(lit.text());
    if (n && *n >= 1 && *n <= kFixed.size()) return Level(kFixed[*n - 1].kind);
    return Error(diagnostic<Diag::UnknownLevel>(), lit.span);
  }
  if (la.check(at_plain_ident(cur), "identifier")) {
    KELVO_TRY(syntax::NodeId p, syntax::parse_path(cur, syntax::PathStyle::Type));
    return Level(cur.tree().tokens(p));
  }
  return la.error();
}

}  // namespace

Result<Level> parse_level(Cursor& cur) {
  KELVO_CHECK(arg_keyword::parse(cur, ArgKeyword::Level));
  KELVO_CHECK(cur.expect_punct('='));
  return parse_through_groups(cur, parse_level_value);
}

namespace {

// One argument of an `err(...)` / `ret(...)` list. When the next token is
// neither `level` nor an identifier nothing is consumed; the caller decides.
Status parse_event_arg_written(Cursor& cur, EventArgs& args) {
  if (arg_keyword::peek(cur, ArgKeyword::Level)) {
    if (args.level_arg) return cur.error(diagnostic<Diag::SingleArgument>("`level`"));
    KELVO_TRY(Level level, parse_level(cur));
    args.level_arg = std::move(level);
    return ok_status();
  }
  if (args.format_mode != FormatMode::Default) return cur.error(diagnostic<Diag::SingleArgument>("format"));
  if (!at_plain_ident(cur)) return ok_status();
  Token mode = cur.bump();
  if (arg_keyword::is(mode, ArgKeyword::Debug)) {
    args.format_mode = FormatMode::Debug;
  } else if (arg_keyword::is(mode, ArgKeyword::Display)) {
    args.format_mode = FormatMode::Display;
  } else {
    return Error(diagnostic<Diag::UnknownFormatMode>(), mode.span);
  }
  return ok_status();
}

// The same, also when a declarative macro passed the argument on.
Status parse_event_arg(Cursor& cur, EventArgs& args) {
  return parse_through_groups(cur, [&](Cursor& c) { return parse_event_arg_written(c, args); });
}

}  // namespace

Result<EventArgs> parse_event_args(Cursor& cur, Leftovers& leftovers) {
  EventArgs args;
  if (!cur.at_group(Delim::Paren)) return args;
  Cursor list = cur.enter_group();
  KELVO_CHECK(parse_event_arg(list, args));
  if (list.eof()) return args;
  if (!list.at_punct(',')) return list.error(diagnostic<Diag::ExpectedCommaOrParen>());
  list.bump();
  KELVO_CHECK(parse_event_arg(list, args));
  leftovers.note(list, Delim::Paren);
  return args;
}

}  // namespace kelvo
