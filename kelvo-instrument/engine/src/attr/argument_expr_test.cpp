#include "src/attr/argument_expr.hpp"

#include <gtest/gtest.h>

#include "platform/lex/input_ref.hpp"
#include "platform/lex/render.hpp"
#include "platform/syntax/parser.hpp"
#include "src/attr/args_testing.hpp"

namespace kelvo {
namespace {

// The tokens of `text`, each parenthesis right after the identifier `G` standing for an
// invisible group, as a declarative macro passes on a fragment (the `G` is dropped).
TokenStream with_invisible_groups(std::string_view text) {
  const TokenStream lexed = testing::toks(text);
  TokenStream out;
  for (std::size_t i = 0; i < lexed.size(); ++i) {
    const Token& t = lexed[i];
    const bool marker = t.kind == TokKind::Ident && t.text() == "G" && i + 1 < lexed.size() &&
                        lexed[i + 1].is_open(Delim::Paren);
    if (marker) {
      out.open(Delim::None, lexed[++i].span);
    } else {
      out.push(t);
    }
  }
  return out;
}

// The expression of `text` as it goes out (its references resolved), then its copy.
std::string both_forms(std::string_view text) {
  TokenStream args = with_invisible_groups(text);
  TokenStream item;
  mark_call_input(args, item);
  syntax::ParseState state;
  syntax::Cursor cur(args, state);
  Result<syntax::NodeId> e = syntax::parse_expr(cur);
  if (!e) return "error: " + e.error().message();
  Result<TokenStream> out = resolve_refs(argument_expr(cur.tree(), *e), args, item);
  if (!out) return "error: " + out.error().message();
  return render(*out) + " | " + render(argument_expr_copy(cur.tree(), *e));
}

// A fragment that is an operand, outside any group, is made a parenthesis; inside a group that
// goes back as it came it stays, except in the copy, where every such group is a new one.
TEST(ArgumentExpr, OperandFragmentsBecomeParentheses) {
  const testing::Case cases[] = {
      {"G(1 + 2) * 2", "( 1 + 2 ) * 2 | ( 1 + 2 ) * 2"},
      {"-G(1 + 2)", "- ( 1 + 2 ) | - ( 1 + 2 )"},
      {"G(-1).abs()", "( - 1 ) . abs ( ) | ( - 1 ) . abs ( )"},
      {"G(x as u8) < 2", "( x as u8 ) < 2 | ( x as u8 ) < 2"},
      {"G(G(1 + 2) * 3) * 2", "( ⟦ 1 + 2 ⟧ * 3 ) * 2 | ( ( 1 + 2 ) * 3 ) * 2"},
      {"{ G(1 + 2) * 2 }", "{ ⟦ 1 + 2 ⟧ * 2 } | { ( 1 + 2 ) * 2 }"},
      // Nothing to keep apart: an atom, the whole value, an argument.
      {"G(x) * 2", "⟦ x ⟧ * 2 | ⟦ x ⟧ * 2"},
      {"G(f(a)) + 1", "⟦ f ( a ) ⟧ + 1 | ⟦ f ( a ) ⟧ + 1"},
      {"G(1 + 2)", "⟦ 1 + 2 ⟧ | ⟦ 1 + 2 ⟧"},
      {"f(G(1 + 2))", "f ( ⟦ 1 + 2 ⟧ ) | f ( ⟦ 1 + 2 ⟧ )"},
  };
  testing::expect_table(cases, both_forms);
}

// Outside the groups made parentheses, the input's trees go as references, and the
// parenthesis holds the fragment's own tokens with the group's spans.
TEST(ArgumentExpr, KeepsTheInputsTreesAndSpans) {
  TokenStream args = with_invisible_groups("G(1 + 2) * { a }");
  TokenStream item;
  mark_call_input(args, item);
  syntax::ParseState state;
  syntax::Cursor cur(args, state);
  Result<syntax::NodeId> e = syntax::parse_expr(cur);
  ASSERT_TRUE(e.ok());
  const TokenStream out = argument_expr(cur.tree(), *e);
  ASSERT_EQ(out.size(), 7u);  // ( ref ref ref ) ref ref
  EXPECT_TRUE(out[0].is_open(Delim::Paren));
  EXPECT_EQ(out[0].span, args[0].span);
  for (std::size_t i : {1, 2, 3, 5, 6}) EXPECT_EQ(out[i].kind, TokKind::Ref) << i;
  EXPECT_EQ(out[4].span, args[4].span);
}

}  // namespace
}  // namespace kelvo
