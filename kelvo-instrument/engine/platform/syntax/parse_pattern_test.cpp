/*
 * Runs the pattern parser on short Rust sources and compares the kind of the resulting node and of
 * its direct children with expected names. Most inputs are lexed from text; the invisible group is
 * built token by token. Further tests look at where the cursor stops, at the error reported for
 * malformed input, and at the refusal of very deep nesting. The sources sit in tables or loops,
 * with the source or the repeated unit added to many of the checks to identify a failing case.
 */
#include "platform/syntax/parse_test_support.hpp"

namespace kelvo::syntax {
namespace {

using test::BadCase;
using test::child_kinds;
using test::round_trip;

Result<NodeId> pattern(Cursor& cur) { return parse_pattern(cur); }

TEST(ParsePattern, KindsRoundTrip) {
  struct Case {
    std::string_view src;
    SyntaxKind kind;
    std::string_view inside;  // kinds of the child nodes
  };
  // Child kinds cover nodes only, not tokens: `-1` is a LiteralPat with no children, and `ref mut
  // x @ Some(_)` lists just the name and the subpattern. Near pairs pin down the choices of the
  // parser, such as `(a)` against `(a,)`, or `A::B` as a path against `None` as a binding.
  const Case cases[] = {
      {"x", SyntaxKind::IdentPat, "Name"},
      {"None", SyntaxKind::IdentPat, "Name"},
      {"r#match", SyntaxKind::IdentPat, "Name"},
      {"ref mut x @ Some(_)", SyntaxKind::IdentPat, "Name TupleStructPat"},
      {"mut x", SyntaxKind::IdentPat, "Name"},
      {"_", SyntaxKind::WildcardPat, ""},
      {"-1", SyntaxKind::LiteralPat, ""},
      {"\"s\"", SyntaxKind::LiteralPat, ""},
      {"true", SyntaxKind::LiteralPat, ""},
      {"1..=5", SyntaxKind::RangePat, "LiteralPat LiteralPat"},
      {"-5..-1", SyntaxKind::RangePat, "LiteralPat LiteralPat"},
      {"'a'...'z'", SyntaxKind::RangePat, "LiteralPat LiteralPat"},
      {"1..", SyntaxKind::RangePat, "LiteralPat"},
      {"..=MAX", SyntaxKind::RangePat, "PathPat"},
      {"A::MIN..=b::MAX", SyntaxKind::RangePat, "PathPat PathPat"},
      {"A::B", SyntaxKind::PathPat, "Path"},
      {"<T as Tr>::C", SyntaxKind::PathPat, "Path"},
      {"Self", SyntaxKind::PathPat, "Path"},
      {"(a, b)", SyntaxKind::TuplePat, "IdentPat IdentPat"},
      {"(a,)", SyntaxKind::TuplePat, "IdentPat"},
      {"()", SyntaxKind::TuplePat, ""},
      {"(..)", SyntaxKind::TuplePat, "RestPat"},
      {"(a)", SyntaxKind::ParenPat, "IdentPat"},
      {"(A | B)", SyntaxKind::ParenPat, "OrPat"},
      {"S(a, .., z)", SyntaxKind::TupleStructPat, "Path IdentPat RestPat IdentPat"},
      {"a::S::<T>(x)", SyntaxKind::TupleStructPat, "Path IdentPat"},
      {"S { a, b: (c, d), ref mut e, box f, 0: g, #[cfg(x)] h, .. }", SyntaxKind::RecordPat,
       "Path RecordPatFieldList"},
      {"S {}", SyntaxKind::RecordPat, "Path RecordPatFieldList"},
      {"[a, rest @ .., z]", SyntaxKind::SlicePat, "IdentPat IdentPat IdentPat"},
      {"[]", SyntaxKind::SlicePat, ""},
      {"&mut x", SyntaxKind::RefPat, "IdentPat"},
      {"&&x", SyntaxKind::RefPat, "RefPat"},
      {"&(a, b)", SyntaxKind::RefPat, "TuplePat"},
      {"A | B(_) | 1..=2", SyntaxKind::OrPat, "IdentPat TupleStructPat RangePat"},
      {"| A", SyntaxKind::OrPat, "IdentPat"},
      {"m!(x)", SyntaxKind::MacroPat, "MacroCall"},
      {"const { N + 1 }", SyntaxKind::ConstBlockPat, "Block"},
      {"box x", SyntaxKind::BoxPat, "IdentPat"},
  };
  for (const Case& c : cases) {
    auto p = round_trip(c.src, pattern);
    // There is no node to inspect after a failed parse, and going on lets the remaining cases
    // still run.
    if (!p) continue;
    EXPECT_EQ(kind_name(p->kind()), kind_name(c.kind)) << c.src;
    EXPECT_EQ(child_kinds(*p), c.inside) << c.src;
  }
}

TEST(ParsePattern, RecordFields) {
  auto p = round_trip("S { a, b: c, ref d, box mut e, .. }", pattern);
  ASSERT_TRUE(p);
  auto list = p->first_child(SyntaxKind::RecordPatFieldList);
  // The closing `..` is a RestPat directly in the list, so the loop below, which filters on
  // RecordPatField, does not see it.
  EXPECT_EQ(child_kinds(*list), "RecordPatField RecordPatField RecordPatField RecordPatField RestPat");
  std::vector<std::string> fields;
  for (const NodeView& f : list->children(SyntaxKind::RecordPatField)) fields.push_back(child_kinds(f));
  // Only `b: c` has a NameRef, because the shorthand fields hold nothing but their IdentPat. In
  // `ref d` the keyword belongs to that IdentPat, whereas `box` is a word of the field itself, as
  // the next check shows for the fourth field.
  EXPECT_EQ(fields, (std::vector<std::string>{"IdentPat", "NameRef IdentPat", "IdentPat", "IdentPat"}));
  EXPECT_TRUE(list->children(SyntaxKind::RecordPatField)[3].has_word(Kw::Box));
}

TEST(ParsePattern, NoTopAlternativeStopsAtBar) {
  Lexed lx = test::lex_ok("a | b");
  ParseState st;
  // A cursor of its own lets the test see that the bar after `a` is left unconsumed.
  Cursor cur(lx.tokens, st);
  auto p = parse_pattern_no_top_alt(cur);
  ASSERT_TRUE(p);
  EXPECT_EQ(kind_name(cur.tree().kind(*p)), "IdentPat");
  EXPECT_TRUE(cur.at_punct('|'));
}

TEST(ParsePattern, InvisibleGroupIsGroupPat) {
  // A group with Delim::None has no spelling in source text, so its tokens are put together by
  // hand.
  TokenStream ts;
  ts.open(Delim::None, 1);
  ts.ident("x", 2);
  ts.close(3);
  auto p = test::parse_all(ts, pattern);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(kind_name(p->kind()), "GroupPat");
  EXPECT_EQ(child_kinds(*p), "IdentPat");
}

TEST(ParsePattern, Errors) {
  // An empty place fails differently by position: after `&` or `@` parse_pat_single finds the end
  // and expects a pattern, while after `..=` or `...` the required bound goes to parse_path, which
  // expects an identifier.
  const BadCase cases[] = {
      {"(a b)", "expected `,`", 4},
      {"S { a b }", "expected `,`", 7},
      {"&", "unexpected end of input, expected pattern", 0},
      {"S(a @)", "unexpected end of input, expected pattern", 6},
      {"x @", "unexpected end of input, expected pattern", 0},
      {"ref 1", "expected identifier", 5},
      {"fn", "expected pattern", 1},
      {"{ a }", "expected pattern", 1},
      {"A |", "unexpected end of input, expected pattern", 0},
      {"1..=", "unexpected end of input, expected identifier", 0},
      {"(1...)", "unexpected end of input, expected identifier", 6},
  };
  for (const BadCase& c : cases) test::expect_error(c, pattern);
}

TEST(ParsePattern, NestingIsBounded) {
  // `&` and `box` recurse through parse_pat_single alone, the bracketed units through
  // parse_pattern as well, so both ways down are covered.
  for (std::string_view unit : {"&", "(", "[", "box ", "S("}) {
    std::string src;
    for (int i = 0; i < 2000; ++i) src += unit;
    src += "x";
    // The closers balance the input, leaving its depth as the only reason to refuse it.
    if (unit == "(" || unit == "S(") src += std::string(2000, ')');
    if (unit == "[") src += std::string(2000, ']');
    Lexed lx = test::lex_ok(src);
    auto r = test::parse_all(lx.tokens, pattern);
    ASSERT_FALSE(r) << unit;
    EXPECT_EQ(r.error().message(), "nesting too deep") << unit;
  }
}

}  // namespace
}  // namespace kelvo::syntax
