/*
 * Runs argument lists written as text through `InstrumentArgs::parse_stream` and compares a
 * one-line description of the outcome with a table. An accepted list becomes its non-default parts
 * joined by "; ", a refused one its message and the token it points at, so one column of strings
 * covers both. The macro table takes the same path once `macro_made` has turned its `$( ... )$`
 * marks into invisible groups. The remaining tests check what that line leaves out: a warning's
 * text, defaults, spans and the independence of copies.
 */
#include "src/attr/instrument_args.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lex/render.hpp"
#include "platform/syntax/parse_test_support.hpp"
#include "src/attr/args_testing.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

using testing::describe;
using testing::toks;
using testing::where;

std::string render_node(const std::optional<TokenStream>& n) { return n ? render(*n) : "-"; }

// A "-" means that the list gave no level, not that it gave the default one: plain `err` prints
// `(-, Default)`. The fallback is supplied later, through `EventArgs::level`.
std::string describe_event(const EventArgs& e) {
  std::string mode = e.format_mode == FormatMode::Debug     ? "Debug"
                     : e.format_mode == FormatMode::Display ? "Display"
                                                            : "Default";
  return "(" + (e.level_arg ? render(e.level_arg->tokens()) : std::string("-")) + ", " + mode + ")";
}

// The record in one line: only what differs from the default is shown.
std::string describe_args(const TokenStream& ts, const InstrumentArgs& a) {
  // The order of the parts is fixed here and not taken from the input: `skip_all level = "info"`
  // prints the level first.
  std::vector<std::string> parts;
  if (a.level_arg) parts.push_back("level " + render(a.level_arg->tokens()));
  if (a.name) parts.push_back("name " + render_token(a.name->token()));
  if (a.target_arg) parts.push_back("target " + render_token(a.target_arg->token()));
  if (a.parent) parts.push_back("parent " + render_node(a.parent));
  if (a.follows_from) parts.push_back("follows_from " + render_node(a.follows_from));
  // An empty `skip()` leaves no names and so prints nothing, which is why `skip(), skip(a)` reads
  // as `skip a`.
  if (!a.skip_names.empty()) {
    std::string s = "skip";
    for (const Token& t : a.skip_names.names()) s += " " + render_token(t);
    parts.push_back(s);
  }
  if (a.skip_all) parts.push_back("skip_all");
  if (a.fields) {
    TokenStream f;
    a.fields->to_tokens(f);
    parts.push_back("fields " + render(f));
  }
  if (a.error_event_args) parts.push_back("err " + describe_event(*a.error_event_args));
  if (a.return_event_args) parts.push_back("ret " + describe_event(*a.return_event_args));
  if (!a.unrecognized_inputs.empty()) {
    std::string s = "warn";
    // Only the place of a warning is shown: the token's text, with `#2` added for its second
    // occurrence in `ts`.
    for (const Error& e : a.unrecognized_inputs) s += " " + where(ts, e.span());
    parts.push_back(s);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out.empty() ? "default" : out;
}

std::string parse_and_describe_tokens(const TokenStream& ts) {
  Result<InstrumentArgs> r = InstrumentArgs::parse_stream(ts);
  return r ? describe_args(ts, *r) : describe(ts, r.error());
}

std::string parse_and_describe(std::string_view text) { return parse_and_describe_tokens(toks(text)); }

// `$( ... )$` is an invisible group, as `macro_rules` passes a fragment on.
std::string parse_made_and_describe(std::string_view text) {
  return parse_and_describe_tokens(syntax::test::macro_made(toks(text)));
}

// A token that starts no argument gives a warning, and parsing goes on after it. `name = a::b`
// takes `a` as the name, then warns at both colons and at `b`. In `Level = "info"` the first two
// tokens warn, and the literal left over is an argument by itself, the name. A repeated `err` or
// `ret` replaces the earlier one whole, so `ret(Display), ret` ends as Default. `err[Debug]`
// leaves its brackets unread, because `parse_event_args` enters parentheses only.
TEST(InstrumentArgs, AcceptedArgumentLists) {
  const testing::Case cases[] = {
      {"", "default"},
      // Commas are arguments of their own: optional and free.
      {"skip_all level = \"info\"", "level :: kelvo :: Level :: INFO; skip_all"},
      {",,skip_all,,", "skip_all"},
      {"\"work\"", "name \"work\""},
      {"name = my_const, target = my_const", "name my_const; target my_const"},
      {"name = r#type", "name r#type"},
      {"target = \"x\", parent = None", "target \"x\"; parent None"},
      {"target = \"x\", follows_from = a", "target \"x\"; follows_from a"},
      {"parent = a.b(), follows_from = [x, y]", "parent a . b ( ); follows_from [ x , y ]"},
      {"level = Level::DEBUG", "level Level :: DEBUG"},
      {"skip(a, b)", "skip a b"},
      {"skip(), skip(a)", "skip a"},
      {"skip(), skip_all", "skip_all"},
      {"fields(a = 1, ?b)", "fields a = 1 , ? b"},
      {"err", "err (-, Default)"},
      {"err, err(Debug)", "err (-, Debug)"},
      {"ret(Display), ret", "ret (-, Default)"},
      {"err(level = \"warn\"), ret(Debug)",
       "err (:: kelvo :: Level :: WARN, Default); ret (-, Debug)"},
      // Not an argument: one warning per token tree, the rest goes on.
      {"foo = 1", "warn foo = 1"},
      {"foo(bar, baz)", "warn foo ("},
      {"name = a::b", "name a; warn : :#2 b"},
      {"Level = \"info\"", "name \"info\"; warn Level ="},
      {"err[Debug]", "err (-, Default); warn ["},
      {"skip_all, r#err", "skip_all; warn r#err"},
  };
  testing::expect_table(cases, parse_and_describe);
}

// `parse_event_args` reads at most two items, so in `err(level = 1, Debug, Display)` the second
// comma is left over and noted. In the last case the comma before `x` is noted the same way, but
// the repeated `a` in `skip` fails the parse itself, and that error is returned.
TEST(InstrumentArgs, RefusedArgumentLists) {
  // `cs` is the call site, where an error lands when the input has ended and no token is left to
  // point at.
  const testing::Case cases[] = {
      // Repetitions, refused at the repeated keyword (or literal) before the value is read.
      {"\"a\", name = \"b\"", "expected only a single `name` argument @ name"},
      {"name = \"a\", \"b\"", "expected only a single `name` argument @ \"b\""},
      {"name = \"a\", name = 5", "expected only a single `name` argument @ name#2"},
      {"target = a, target = b", "expected only a single `target` argument @ target#2"},
      {"parent = None, parent = None", "expected only a single `parent` argument @ parent#2"},
      {"follows_from = a, follows_from = b", "expected only a single `follows_from` argument @ follows_from#2"},
      {"level = 1, level = 2", "expected only a single `level` argument @ level#2"},
      {"fields(a), fields(b)", "expected only a single `fields` argument @ fields#2"},
      {"skip(a), skip(b)", "expected only a single `skip` argument @ skip#2"},
      {"skip_all, skip(a)", "expected either `skip` or `skip_all` argument @ skip"},
      {"skip(a), skip_all", "expected either `skip` or `skip_all` argument @ skip_all"},
      {"skip_all, skip_all", "expected only a single `skip_all` argument @ skip_all#2"},
      // The syntax parser's own messages.
      {"name \"a\"", "expected `=` @ \"a\""},
      {"name", "unexpected end of input, expected `=` @ cs"},
      {"target = 5", "expected identifier @ 5"},
      {"name = fn", "expected identifier, found keyword `fn` @ fn"},
      {"name = match", "expected identifier, found keyword `match` @ match"},
      {"parent", "unexpected end of input, expected `=` @ cs"},
      // Nested lists that leave tokens over fail once the whole parse is done.
      {"err(level = 1, Debug, Display)", "unexpected token, expected `)` @ ,#2"},
      {"fields({ a b } = 5)", "unexpected token, expected `}` @ b"},
      // ... but an error met later still wins.
      {"err(Debug, level = 1, x), skip(a, a)", "tried to skip the same field twice @ a#2"},
  };
  testing::expect_table(cases, parse_and_describe);
}

// Groups are read as if their inside were written out, so the expected place is a token within
// them. In `name = $(a + b)$` the name takes `a`, and the group, not used up, fails at `+`. In
// `level = $()$` the inner cursor is at its end at once, so the error points at the closing mark,
// printed as ⟧.
TEST(InstrumentArgs, ArgumentsMadeByMacrosFailAtTheUsersToken) {
  const testing::Case cases[] = {
      {"level = $(\"loud\")$", std::string(
           "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", "
           "or a number 1-5 @ \"loud\"")},
      {"name = $(5)$", "expected identifier @ 5"},
      {"$(name = \"a\")$, name = \"b\"", "expected only a single `name` argument @ name#2"},
      {"$(ret)$, $(err(Loud))$", "unknown event formatting mode, expected either `Debug` or `Display` @ Loud"},
      {"err($(Loud)$)", "unknown event formatting mode, expected either `Debug` or `Display` @ Loud"},
      {"skip($(a)$, a)", "tried to skip the same field twice @ a#2"},
      {"skip($(1)$)", "expected ident @ 1"},
      // The group holds more than the value (an expression), or nothing (an empty `$v:vis`).
      {"name = $(a + b)$", "unexpected token @ +"},
      {"level = $()$", "unexpected end of input, expected one of: string literal, integer literal, identifier @ ⟧"},
  };
  testing::expect_table(cases, parse_made_and_describe);
}

// The tables show just where a warning points; its wording is checked here, since `warnings()`
// passes it on to the user in the `note`.
TEST(InstrumentArgs, UnrecognizedInputNamesEveryAlternative) {
  TokenStream ts = toks("foo");
  Result<InstrumentArgs> r = InstrumentArgs::parse_stream(ts);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->unrecognized_inputs.size(), 1u);
  EXPECT_EQ(r->unrecognized_inputs[0].message(),
            "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, "
            "`skip_all`, `fields`, `err`, `ret`, `,`");
}

// An empty list leaves everything to the accessors: the Info level, a `module_path!()` call and an
// empty block, the tokens of both at the call site.
TEST(InstrumentArgs, AccessorsAndDefaults) {
  TokenStream none = toks("");
  Result<InstrumentArgs> d = InstrumentArgs::parse_stream(none);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->level().kind(), Level::Kind::Info);
  EXPECT_EQ(render_with_spans(d->target()), "module_path@cs !@cs (@cs )");
  EXPECT_EQ(render_with_spans(d->warnings()), "{@cs }");

  // Tokens are numbered from 1, so the literal after `target =` has span 3. The integer 5 picks
  // the fifth level, Error.
  TokenStream ts = toks("target = \"app::db\", level = 5");
  Result<InstrumentArgs> a = InstrumentArgs::parse_stream(ts);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(render_with_spans(a->target()), "\"app::db\"@3");
  EXPECT_EQ(a->level().kind(), Level::Kind::Error);
}

TEST(InstrumentArgs, CopiesAreIndependent) {
  TokenStream ts = toks("fields(a = x), parent = p");
  Result<InstrumentArgs> a = InstrumentArgs::parse_stream(ts);
  ASSERT_TRUE(a.ok());
  InstrumentArgs copy = *a;
  // One change is nested in the list of fields and the other is direct, so storage shared at
  // either depth would show in the original.
  copy.fields->entries[0].value = TokenStream();
  copy.parent = TokenStream();
  TokenStream f;
  a->fields->to_tokens(f);
  EXPECT_EQ(render(f), "a = x");
  EXPECT_EQ(render(*a->parent), "p");
}

}  // namespace
}  // namespace kelvo
