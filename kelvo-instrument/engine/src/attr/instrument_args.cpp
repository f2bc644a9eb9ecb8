#include "src/attr/instrument_args.hpp"

#include <string>

#include "platform/syntax/parser.hpp"
#include "src/attr/argument_expr.hpp"
#include "src/attr/keywords.hpp"
#include "src/attr/leftovers.hpp"
#include "src/attr/through_groups.hpp"

namespace kelvo {
namespace {

using syntax::Cursor;

bool at_string_literal(const Cursor& cur) {
  const Token& t = cur.at();
  return t.is_literal() && syntax::is_string_literal(t.text());
}

// `KEYWORD =`, the start of every `key = value` argument.
Status parse_key_eq(Cursor& cur, ArgKeyword key) {
  KELVO_CHECK(arg_keyword::parse(cur, key));
  return cur.expect_punct('=');
}

// `KEYWORD = "text"` or `KEYWORD = ident`.
Result<LitStrOrIdent> parse_str_arg(Cursor& cur, ArgKeyword key) {
  KELVO_CHECK(parse_key_eq(cur, key));
  return LitStrOrIdent::parse(cur);
}

// `KEYWORD = expression`.
Result<TokenStream> parse_expr_arg(Cursor& cur, ArgKeyword key) {
  KELVO_CHECK(parse_key_eq(cur, key));
  KELVO_TRY(syntax::NodeId e, syntax::parse_expr(cur));
  return argument_expr(cur.tree(), e);
}

std::string single(ArgKeyword key) {
  return diagnostic<Diag::SingleArgument>(arg_keyword::display(key));
}

// Stores the value of `parse(cur)` into `slot`, refusing a second one with `single(key)`.
template <class T, class Parse>
Status parse_once(Cursor& cur, std::optional<T>& slot, ArgKeyword key, Parse parse) {
  if (slot) return cur.error(single(key));
  KELVO_TRY(T value, parse(cur));
  slot = std::move(value);
  return ok_status();
}

}  // namespace

Result<LitStrOrIdent> LitStrOrIdent::parse(Cursor& cur) {
  return parse_through_groups(cur, [](Cursor& c) -> Result<LitStrOrIdent> {
    if (at_string_literal(c)) return LitStrOrIdent(Kind::LitStr, c.bump());
    KELVO_TRY(const Token* ident, syntax::parse_ident(c));
    return LitStrOrIdent(Kind::Ident, *ident);
  });
}

TokenStream InstrumentArgs::target() const {
  // Made once: every expansion without a target names it more than once.
  static const TokenStream kModulePath = [] {
    TokenStream made;
    made.ident("module_path", kCallSite);
    made.punct('!', Spacing::Alone, kCallSite);
    made.open(Delim::Paren, kCallSite);
    made.close(kCallSite);
    made.tell_plain_words();
    return made;
  }();
  if (!target_arg) return kModulePath;
  TokenStream out;
  target_arg->to_tokens(out);
  return out;
}

namespace {

// What an argument may start with, in the order a warning lists them: a bare string
// literal names the span, as `name` does.
void record_argument_starts(syntax::Lookahead& la) {
  for (std::size_t i = 0; i < kArgumentStarts; ++i) {
    const auto k = static_cast<ArgKeyword>(i);
    la.check(false, arg_keyword::display(k));
    if (k == ArgKeyword::Name) la.check(false, "string literal");
  }
  la.check(false, "`,`");
}

// Parses arguments into `args` up to the end of `cur`. Arguments a declarative macro passed on
// (`$m:meta`, `$($m:meta),*`) stand in invisible groups, read as if written out. The branches
// compare the keyword `next` by code; only a token that starts no argument needs the list of what
// was tried, for its warning, and gets it then.
Status parse_args_into(Cursor& cur, InstrumentArgs& args, Leftovers& leftovers) {
  while (!cur.eof()) {
    syntax::Lookahead la(cur);
    ArgKeyword next = arg_keyword::at(cur);
    Status step = ok_status();
    if (cur.at_group(Delim::None)) {
      step = parse_through_groups(cur, [&](Cursor& c) { return parse_args_into(c, args, leftovers); });
    } else if (next == ArgKeyword::Name) {
      step = parse_once(cur, args.name, ArgKeyword::Name, [](Cursor& c) { return parse_str_arg(c, ArgKeyword::Name); });
    } else if (at_string_literal(cur)) {
      step = parse_once(cur, args.name, ArgKeyword::Name, LitStrOrIdent::parse);
    } else if (next == ArgKeyword::Target) {
      step = parse_once(cur, args.target_arg, ArgKeyword::Target,
                        [](Cursor& c) { return parse_str_arg(c, ArgKeyword::Target); });
    } else if (next == ArgKeyword::Parent) {
      step = parse_once(cur, args.parent, ArgKeyword::Parent,
                        [](Cursor& c) { return parse_expr_arg(c, ArgKeyword::Parent); });
    } else if (next == ArgKeyword::FollowsFrom) {
      step = parse_once(cur, args.follows_from, ArgKeyword::FollowsFrom,
                        [](Cursor& c) { return parse_expr_arg(c, ArgKeyword::FollowsFrom); });
    } else if (next == ArgKeyword::Level) {
      step = parse_once(cur, args.level_arg, ArgKeyword::Level, parse_level);
    } else if (next == ArgKeyword::Skip) {
      // A `skip()` that named nothing does not count as given.
      if (!args.skip_names.empty()) return cur.error(single(ArgKeyword::Skip));
      if (args.skip_all) return cur.error(diagnostic<Diag::SkipOrSkipAll>());
      KELVO_TRY(Skips skips, parse_skips(cur));
      args.skip_names = std::move(skips);
    } else if (next == ArgKeyword::SkipAll) {
      if (args.skip_all) return cur.error(single(ArgKeyword::SkipAll));
      if (!args.skip_names.empty()) return cur.error(diagnostic<Diag::SkipOrSkipAll>());
      cur.bump();
      args.skip_all = true;
    } else if (next == ArgKeyword::Fields) {
      step = parse_once(cur, args.fields, ArgKeyword::Fields,
                        [&](Cursor& c) { return parse_fields(c, leftovers); });
    } else if (next == ArgKeyword::Err || next == ArgKeyword::Ret) {
      bool err = next == ArgKeyword::Err;
      cur.bump();
      KELVO_TRY(EventArgs event, parse_event_args(cur, leftovers));
      (err ? args.error_event_args : args.return_event_args) = std::move(event);
    } else if (cur.at_punct(',')) {
      cur.bump();
    } else {
      // Not an argument: a warning, then on with the next token tree.
      record_argument_starts(la);
      args.unrecognized_inputs.push_back(la.error());
      cur.bump_tree();
    }
    if (!step.ok()) return step;
  }
  return ok_status();
}

}  // namespace

Result<InstrumentArgs> InstrumentArgs::parse(Cursor& cur, Leftovers& leftovers) {
  InstrumentArgs args;
  // Unread nested tokens are only noted in `leftovers`; a caller of this function has to look
  // there itself.
  KELVO_CHECK(parse_args_into(cur, args, leftovers));
  return args;
}

Result<InstrumentArgs> InstrumentArgs::parse_stream(const TokenStream& tokens) {
  syntax::ParseState state;
  Cursor cur(tokens, state);
  Leftovers leftovers;
  KELVO_TRY(InstrumentArgs args, parse(cur, leftovers));
  // Reached only when the parse succeeded, so `err(Debug, level = 1, x), skip(a, a)` reports the
  // duplicate and not the unread tokens.
  if (leftovers.error()) return *leftovers.error();
  return args;
}

}  // namespace kelvo
