/*
 * Checks the two list parsers by comparing printed results, spans included, with tables of
 * expected text, and checks the stored parts directly where printing would hide them. Failed
 * parses go through the same helpers and come back as a message with the place it points at, so
 * good and bad input can share a table.
 */
#include "src/attr/fields.hpp"

#include <gtest/gtest.h>

#include "platform/lex/render.hpp"
#include "src/attr/args_testing.hpp"
#include "src/attr/leftovers.hpp"
#include "testing/token_testing.hpp"

namespace kelvo {
namespace {

// `fields(...)` parsed and printed back with spans, or the error.
std::string fields_of(std::string_view text) {
  // The printed text covers parser and printer together: a wrong sigil, comma or span in either
  // one changes the string.
  testing::Parsing p(text);
  Leftovers leftovers;
  Result<Fields> r = parse_fields(p.cur, leftovers);
  if (!r) return p.error(r.error());
  TokenStream out;
  r->to_tokens(out);
  return render_with_spans(out);
}

TEST(Fields, PrintedForms) {
  // Spans count the input's tokens from 1: in `fields(a = 1)` the name is 3 and the value 5. The
  // `=` would be 4 but shows `@cs`, since the printer makes a new one at the call site; names,
  // dots and commas keep their own spans.
  const testing::Case cases[] = {
      {"fields()", ""},
      {"fields(a = 1,)", "a@3 =@cs 1@5 ,@6"},
      {"fields(a)", "a@3 =@cs :@cs:@cs kelvo@cs :@cs:@cs field@cs :@cs:@cs Empty@cs"},
      {"fields(?a)", "?@cs a@4"},
      {"fields(%a)", "%@cs a@4"},
      {"fields(a = 1)", "a@3 =@cs 1@5"},
      {"fields(a = ?b)", "a@3 =@cs ?@cs b@6"},
      {"fields(%a = b)", "a@4 =@cs %@cs b@6"},
      // A sigil after `=` overrides the one before the name.
      {"fields(%a = ?b)", "a@4 =@cs ?@cs b@7"},
      {"fields(user.id = 5, self.x)",
       "user@3 .@4 id@5 =@cs 5@7 ,@8 self@9 .@10 x@11 =@cs :@cs:@cs kelvo@cs :@cs:@cs field@cs :@cs:@cs Empty@cs"},
      {"fields(type = 1)", "type@3 =@cs 1@5"},
      {"fields({ NAME } = 5)", "{@cs NAME@4 } =@cs 5@7"},
      {"fields(a = f(x, y), b)",
       "a@3 =@cs f@5 (@6 x@7 ,@8 y@9 ) ,@11 b@12 =@cs :@cs:@cs kelvo@cs :@cs:@cs field@cs :@cs:@cs Empty@cs"},
  };
  testing::expect_table(cases, fields_of);
}

TEST(Fields, Errors) {
  // Where input runs out decides the place reported: a missing group after `fields` points at the
  // call site, while a name cut short inside the list points at the closing parenthesis.
  const testing::Case cases[] = {
      {"fields", "unexpected end of input, expected parentheses @ cs"},
      {"fields[a]", "expected parentheses @ ["},
      {"fields(a.)", "unexpected end of input, expected ident @ )"},
      {"fields(a.1)", "expected ident @ 1"},
      {"fields(a = 1 b = 2)", "expected `,` @ b"},
      {"fields(a b)", "expected `,` @ b"},
      {"fields(= 1)", "expected ident @ ="},
  };
  testing::expect_table(cases, fields_of);
}

TEST(Fields, EntriesKeepTheirParts) {
  testing::Parsing p("fields(a.b.a = 1, {N})");
  Leftovers leftovers;
  Result<Fields> r = parse_fields(p.cur, leftovers);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->entries.size(), 2u);
  const FieldName& dotted = r->entries[0].name;
  ASSERT_EQ(dotted.kind(), FieldName::Kind::Dotted);
  ASSERT_EQ(dotted.idents().size(), 3u);
  EXPECT_EQ(dotted.idents().front().text(), "a");
  // Span 7 belongs to the second `a` of `a.b.a`, so this shows the repeated identifier is kept as
  // its own token; the text alone would not tell the two apart.
  EXPECT_EQ(dotted.idents().back().span, 7u);
  EXPECT_EQ(r->entries[1].name.kind(), FieldName::Kind::Braced);
  EXPECT_EQ(r->entries[1].field_kind, FieldKind::Value);
  // No value together with kind Value is the state that prints as the empty field value.
  EXPECT_FALSE(r->entries[1].value.has_value());
}

// `skip(...)` parsed: the names in order with their spans, or the error.
std::string skips_of(std::string_view text) {
  testing::Parsing p(text);
  Result<Skips> r = parse_skips(p.cur);
  if (!r) return p.error(r.error());
  TokenStream out;
  // Only the names are stored, so the commas of the input don't appear in the expected text.
  for (const Token& t : r->names()) out.push(t);
  return render_with_spans(out);
}

TEST(Skips, Lists) {
  // `a` and `r#a` count as two names, while a plain repeat is refused at its second place, written
  // `a#2`.
  const testing::Case cases[] = {
      {"skip()", ""},
      {"skip(a, b)", "a@3 b@5"},
      {"skip(b, a,)", "b@3 a@5"},
      {"skip(self)", "self@3"},
      {"skip(a, r#a)", "a@3 r#a@5"},
      {"skip(a, b, a)", "tried to skip the same field twice @ a#2"},
      // Syntax errors come before any duplicate test.
      {"skip(a, a b)", "expected `,` @ b"},
      {"skip(a b)", "expected `,` @ b"},
      {"skip(1)", "expected ident @ 1"},
      {"skip a", "expected parentheses @ a"},
  };
  testing::expect_table(cases, skips_of);
}

TEST(Skips, MembershipIsByTextWithTheRawPrefix) {
  Skips s;
  EXPECT_TRUE(s.insert(Token::ident("a", 1)));
  EXPECT_FALSE(s.insert(Token::ident("a", 2)));
  EXPECT_TRUE(s.contains(Token::ident("a", 9)));
  EXPECT_FALSE(s.contains(Token::ident("a", 9, true)));
  EXPECT_EQ(s.names().size(), 1u);
  // The refused insert carried span 2, so span 1 shows that the first token stayed and was not
  // replaced.
  EXPECT_EQ(s.names()[0].span, 1u);
}

}  // namespace
}  // namespace kelvo
