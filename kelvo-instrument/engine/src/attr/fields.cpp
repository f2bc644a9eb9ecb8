/*
 * Reads the `fields(...)` and `skip(...)` lists from a cursor into records and prints the field
 * records back as tokens. Both lists run through one loop that handles the keyword, the
 * parentheses and the commas, while callbacks read and store the entries. The first syntax error
 * ends the parse and is returned in place of the list. Tokens left over inside a braced field name
 * are instead noted in the caller's `Leftovers`, which has to be checked once parsing is done.
 */
#include "src/attr/fields.hpp"

#include "platform/syntax/parser.hpp"
#include "src/attr/argument_expr.hpp"
#include "src/attr/keywords.hpp"
#include "src/attr/leftovers.hpp"
#include "src/attr/through_groups.hpp"

namespace kelvo {
namespace {

using syntax::Cursor;

// Parses `KEYWORD ( entry, entry, ... )`: zero or more entries, each but the last followed by a
// comma, a trailing comma allowed; the entries must use up the group. `each(cursor)` parses one
// entry, `comma(token)` takes the comma that followed it.
template <class Each, class Comma>
Status parse_keyword_list(Cursor& cur, ArgKeyword keyword, Each each, Comma comma) {
  KELVO_CHECK(arg_keyword::parse(cur, keyword));
  KELVO_TRY(Cursor list, cur.expect_group(Delim::Paren));
  while (!list.eof()) {
    KELVO_CHECK(each(list));
    // Leaving here makes the last comma optional: `(a)` ends at this test, `(a,)` at the loop
    // condition. In `(a b)` neither holds, so the error falls on `b`.
    if (list.eof()) break;
    if (!list.at_punct(',')) return list.error(diagnostic<Diag::Expected>(","));
    comma(list.bump());
  }
  return ok_status();
}

// The leading `::` makes the path start at a crate name, so an item called `kelvo` in the user's
// own module can't capture it.
void empty_field_value(TokenStream& out) {
  out.punct('=', Spacing::Alone, kCallSite);
  out.puncts(Op::PathSep, kCallSite);
  out.ident("kelvo", kCallSite);
  out.puncts(Op::PathSep, kCallSite);
  out.ident("field", kCallSite);
  out.puncts(Op::PathSep, kCallSite);
  out.ident("Empty", kCallSite);
}

// Consumes a `%` or `?` if there is one, setting `kind`.
void eat_sigil(Cursor& cur, FieldKind& kind) {
  if (cur.at_punct('%')) {
    cur.bump();
    kind = FieldKind::Display;
  } else if (cur.at_punct('?')) {
    cur.bump();
    kind = FieldKind::Debug;
  }
}

// A brace group is taken as one expression, so any other token must start a dotted name. Keywords
// pass as identifiers, which lets `type` and `self.x` through.
Result<FieldName> parse_written_field_name(Cursor& cur, Leftovers& leftovers) {
  if (cur.at_group(Delim::Brace)) {
    Cursor inside = cur.enter_group();
    KELVO_TRY(syntax::NodeId e, syntax::parse_expr(inside));
    TokenStream expr = inside.tree().tokens(e);
    // Must come after the expression is parsed, since only then does `inside` stand at what the
    // expression did not use.
    leftovers.note(inside, Delim::Brace);
    return FieldName(std::move(expr));
  }
  std::vector<Token> idents;
  std::vector<Token> dots;
  KELVO_TRY(const Token* first, syntax::parse_ident_any(cur));
  idents.push_back(*first);
  while (cur.at_punct('.')) {
    dots.push_back(cur.bump());
    // A dot must be followed by an identifier, so `a.` fails here; this keeps one dot fewer than
    // identifiers, as FieldName requires.
    KELVO_TRY(const Token* next, syntax::parse_ident_any(cur));
    idents.push_back(*next);
  }
  return FieldName(std::move(idents), std::move(dots));
}

// The same, also when a declarative macro passed the name on (`$p:path`).
Result<FieldName> parse_field_name(Cursor& cur, Leftovers& leftovers) {
  return parse_through_groups(cur, [&](Cursor& c) { return parse_written_field_name(c, leftovers); });
}

}  // namespace

void to_tokens(FieldKind kind, TokenStream& out) {
  if (kind == FieldKind::Debug) out.punct('?', Spacing::Alone, kCallSite);
  if (kind == FieldKind::Display) out.punct('%', Spacing::Alone, kCallSite);
}

void FieldName::to_tokens(TokenStream& out) const {
  if (kind_ == Kind::Braced) {
    out.open(Delim::Brace, kCallSite);
    out.append(*expr_);
    out.close(kCallSite);
    return;
  }
  for (std::size_t i = 0; i < idents_.size(); ++i) {
    // The dot before identifier i is number i - 1: `a.b.c` prints idents 0, dot 0, ident 1, dot 1,
    // ident 2.
    if (i > 0) out.push(dots_[i - 1]);
    out.push(idents_[i]);
  }
}

void Field::to_tokens(TokenStream& out) const {
  // With a value the sigil goes after the `=`, even if it was written before the name: `%a = b`
  // prints as `a = %b`. Without a value, a sigil stays in front of the name, and a bare name gets
  // the empty value.
  if (value) {
    name.to_tokens(out);
    out.punct('=', Spacing::Alone, kCallSite);
    kelvo::to_tokens(field_kind, out);
    out.append(*value);
  } else if (field_kind == FieldKind::Value) {
    name.to_tokens(out);
    empty_field_value(out);
  } else {
    kelvo::to_tokens(field_kind, out);
    name.to_tokens(out);
  }
}

void Fields::to_tokens(TokenStream& out) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].to_tokens(out);
    // The last entry may have no comma, so the index is tested first; a trailing comma that was
    // written is printed again.
    if (i < commas.size()) out.push(commas[i]);
  }
}

bool Skips::contains(const Token& ident) const {
  for (const Token& n : names_) {
    if (n.raw() == ident.raw() && n.text() == ident.text()) return true;
  }
  return false;
}

bool Skips::insert(Token ident) {
  if (contains(ident)) return false;
  names_.push_back(std::move(ident));
  return true;
}

Result<Field> parse_field(Cursor& cur, Leftovers& leftovers) {
  FieldKind kind = FieldKind::Value;
  eat_sigil(cur, kind);
  KELVO_TRY(FieldName name, parse_field_name(cur, leftovers));
  std::optional<TokenStream> value;
  TokenStream written;
  if (cur.at_punct('=')) {
    cur.bump();
    // Changes `kind` only if a sigil stands here, so `%a = b` stays Display while `%a = ?b`
    // becomes Debug.
    eat_sigil(cur, kind);
    KELVO_TRY(syntax::NodeId e, syntax::parse_expr(cur));
    value = argument_expr(cur.tree(), e);
    written = argument_expr_copy(cur.tree(), e);
  }
  return Field{std::move(name), std::move(value), kind, std::move(written)};
}

Result<Fields> parse_fields(Cursor& cur, Leftovers& leftovers) {
  Fields fields;
  KELVO_CHECK(parse_keyword_list(
      cur, ArgKeyword::Fields,
      [&](Cursor& list) -> Status {
        KELVO_TRY(Field f, parse_field(list, leftovers));
        fields.entries.push_back(std::move(f));
        return ok_status();
      },
      [&](Token comma) { fields.commas.push_back(std::move(comma)); }));
  return fields;
}

Result<Skips> parse_skips(Cursor& cur) {
  std::vector<Token> names;
  KELVO_CHECK(parse_keyword_list(
      cur, ArgKeyword::Skip,
      [&](Cursor& list) -> Status {
        // A skipped name is one identifier, keywords such as `self` included; `a.b` fails at the
        // dot, where the loop wants a comma.
        KELVO_TRY(const Token* name, parse_through_groups(list, syntax::parse_ident_any));
        names.push_back(*name);
        return ok_status();
      },
      [](Token) {}));
  // Duplicates are looked for only once the whole list has parsed.
  Skips skips;
  for (Token& name : names) {
    // Read before the move, because insert takes the token by value even when it refuses it. The
    // error thus points at the repeated name, not the first one.
    SpanId span = name.span;
    if (!skips.insert(std::move(name))) return Error(diagnostic<Diag::SkipTwice>(), span);
  }
  return skips;
}

}  // namespace kelvo
