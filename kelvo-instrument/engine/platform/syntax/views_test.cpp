/*
 * Checks the views from two sides. The first test parses one dense function and follows the
 * accessors from its root down to parameters, patterns and call arguments, comparing rendered
 * tokens. The second parses no Rust: it sets the accessor list of views.def against the grammar
 * comments read from the text of syntax_kind.def.
 */
#include "platform/syntax/views.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/syntax/parse_test_support.hpp"

namespace kelvo::syntax {
namespace {

std::string text(const NodeView& v) { return render(v.tokens()); }
template <class V>
std::string text(const MaybeView<V>& v) {
  // A missing child renders as "-", so a failed lookup shows up as a plain text mismatch instead
  // of a read through a null tree.
  return v ? text(*v) : "-";
}
template <class List>
std::string texts(const List& all) {
  std::string out;
  for (const auto& v : all) out += (out.empty() ? "" : " | ") + text(v);
  return out;
}

TEST(Views, FindTheChildrenTheGeneratorsRead) {
  Lexed lx = test::lex_ok(
      "#[a] pub async fn f<'l, T, const N: usize>(&'l mut self, (a, ref mut b): (u8, u8), S { x, .. }: S) -> u8 "
      "where T: Copy { let y = 1; fn inner() {} g(x).h::<u8>(y, async move { 2 }) }");
  auto tree = parse_fn_item(lx.tokens);
  ASSERT_TRUE(tree) << tree.error().message();
  auto fn = view(*tree, tree->root()).as<FnView>();
  ASSERT_TRUE(fn);
  EXPECT_EQ(texts(fn->attrs()), "# [ a ]");
  EXPECT_EQ(text(fn->visibility()), "pub");
  EXPECT_FALSE(fn->is_default());
  auto sig = fn->signature();
  ASSERT_TRUE(sig);
  EXPECT_TRUE(sig->is_async());
  // False although the signature contains `const N: usize`: has_word looks at a node's own tokens,
  // and that `const` belongs to the generic parameter.
  EXPECT_FALSE(sig->is_const());
  EXPECT_EQ(text(sig->name()), "f");
  EXPECT_EQ(text(sig->ret_type()->type()), "u8");
  EXPECT_EQ(text(sig->where_clause()), "where T : Copy");
  // Copies the view out of the temporary MaybeView; a reference would dangle after this statement.
  auto generics = *sig->generic_params();
  EXPECT_EQ(texts(generics.lifetime_params()) + " / " + texts(generics.type_params()) + " / " +
                texts(generics.const_params()),
            "' l / T / const N : usize");
  auto params = *sig->param_list();
  EXPECT_EQ(text(params.self_param()), "& ' l mut self");
  EXPECT_TRUE(params.self_param()->is_mut());
  EXPECT_EQ(text(params.self_param()->lifetime()), "' l");
  ASSERT_EQ(params.params().size(), 2u);
  auto tuple = params.params()[0].pattern()->as<TuplePatView>();
  ASSERT_TRUE(tuple);
  EXPECT_EQ(texts(tuple->fields()), "a | ref mut b");
  auto b = tuple->fields()[1].as<IdentPatView>();
  EXPECT_TRUE(b->is_ref() && b->is_mut());
  EXPECT_EQ(text(params.params()[0].type()), "( u8 , u8 )");
  auto record = params.params()[1].pattern()->as<RecordPatView>();
  ASSERT_TRUE(record);
  EXPECT_EQ(text(record->path()), "S");
  EXPECT_EQ(texts(record->field_list()->fields()) + " / " + text(record->field_list()->rest()), "x / ..");

  auto body = *fn->body();
  EXPECT_EQ(texts(body.items()), "fn inner ( ) { }");
  // The closing method call has no semicolon and still counts as an expression statement, while
  // the `let` does not.
  ASSERT_EQ(body.expr_stmts().size(), 1u);
  auto call = body.expr_stmts()[0].expr()->as<MethodCallExprView>();
  ASSERT_TRUE(call);
  EXPECT_EQ(text(call->name()), "h");
  EXPECT_EQ(text(call->generic_args()), "< u8 >");
  auto receiver = call->receiver()->as<CallExprView>();
  ASSERT_TRUE(receiver);
  EXPECT_EQ(text(receiver->callee()->as<PathExprView>()->path()->segments()[0].name_ref()), "g");
  auto args = call->args()->args();
  ASSERT_EQ(args.size(), 2u);
  auto async_block = args[1].as<BlockExprView>();
  ASSERT_TRUE(async_block);
  EXPECT_TRUE(async_block->is_async() && async_block->is_move());
  // The first argument is the plain `y`, so asking for a block view gives none.
  EXPECT_FALSE(args[0].as<BlockExprView>());
}

// The grammar comment of every kind in syntax_kind.def, with its continuation lines.
std::map<std::string, std::string> kind_comments() {
  // Read from the source tree when the test runs. If it cannot be opened, the map stays empty and
  // the size check in the test below fails.
  std::ifstream in(KELVO_SOURCE_DIR "/kelvo-instrument/engine/platform/syntax/syntax_kind.def");
  std::map<std::string, std::string> out;
  std::string line, last;
  // Group 1 is the kind, group 2 its comment, which is empty when the line has none.
  const std::regex kind(R"(^KELVO_SYNTAX_KIND\((\w+), \w+\)\s*(//.*)?$)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kind)) {
      // The match points into `line`, so its parts are copied out before the next getline
      // overwrites it.
      last = m[1];
      out[last] = m[2];
    } else if (!last.empty() && line.find_first_not_of(' ') != std::string::npos &&
               line.compare(line.find_first_not_of(' '), 2, "//") == 0 && line[0] == ' ') {
      out[last] += line;
    } else {
      // A line that is neither an entry nor an indented comment, blank ones included, ends the
      // entry, so later comments are not added to the wrong kind.
      last.clear();
    }
  }
  return out;
}

// The word boundaries keep a family from matching inside a longer word: `type` is not found in
// `types`.
const char* family_word(KindFamily f) {
  switch (f) {
    case KindFamily::Type: return "\\btype\\b";
    case KindFamily::Pattern: return "\\bpattern\\b";
    case KindFamily::Expr: return "\\bexpr\\b";
    case KindFamily::Item: return "\\bitem\\b";
    case KindFamily::None: break;
  }
  return "?";
}

// Each accessor names what the grammar of its kind has: the child kind, the family (`type`,
// `pattern`, `expr`, `item`) or the keyword in backquotes.
TEST(Views, AccessorsFollowTheGrammarOfTheirKind) {
  const std::map<std::string, std::string> grammar = kind_comments();
  ASSERT_GT(grammar.size(), 100u);
  struct Accessor {
    const char* kind;
    const char* accessor;
    std::string wants;
  };
  // Each accessor line of views.def expands to one row, so a new accessor is checked without
  // touching this test. A child `Name` becomes the pattern \bName\b, which `NameRef` does not
  // satisfy.
  const std::vector<Accessor> accessors = {
#define KELVO_VIEW_BEGIN(K)
#define KELVO_VIEW_END(K)
#define KELVO_VIEW_CHILD(K, accessor, Child) {#K, #accessor, "\\b" #Child "\\b"},
#define KELVO_VIEW_CHILDREN(K, accessor, Child) {#K, #accessor, "\\b" #Child "\\b"},
#define KELVO_VIEW_FAMILY(K, accessor, Family) {#K, #accessor, family_word(KindFamily::Family)},
#define KELVO_VIEW_FAMILIES(K, accessor, Family) {#K, #accessor, family_word(KindFamily::Family)},
#define KELVO_VIEW_WORD(K, accessor, word) {#K, #accessor, "`" + std::string(spelling(Kw::word)) + "`"},
#include "platform/syntax/views.def"
  };
  for (const Accessor& a : accessors) {
    auto it = grammar.find(a.kind);
    // Must stop the test on failure, since the next check reads through `it`.
    ASSERT_NE(it, grammar.end()) << a.kind;
    // Only asks that the pattern occurs somewhere in the comment, not where or how often.
    EXPECT_TRUE(std::regex_search(it->second, std::regex(a.wants)))
        << a.kind << "::" << a.accessor << " wants " << a.wants << ", the grammar says: " << it->second;
  }
}

}  // namespace
}  // namespace kelvo::syntax
