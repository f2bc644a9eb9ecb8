/*
 * Checks the token printer two ways: by comparing its output with expected text, and by lexing
 * that output again and comparing tokens. Text comparisons pin down line breaks, indentation and
 * spaces; token comparisons leave the layout free but catch a space that splits or joins
 * punctuation. Source passes through lexed(), then print_source(), and for a round trip through
 * lexed() again into expect_same_tokens(). A few streams are built by hand, to reach token
 * sequences the lexer would not produce from source.
 */
#include "tools/source_printer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"

namespace kelvo::tools {
namespace {

// A lexing failure is recorded without stopping the test, and an empty stream is returned. An
// empty stream would match itself in a round trip, so the expectation here is what makes such a
// test fail.
TokenStream lexed(std::string_view src) {
  auto r = lex_tokens(src);
  EXPECT_TRUE(r.ok()) << src << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : TokenStream();
}

// Two streams hold the same tokens, spacing and raw flags included (spans aside).
void expect_same_tokens(const TokenStream& a, const TokenStream& b, const std::string& context) {
  // Stops this helper on a size mismatch, before the loop could index `b` past its end. Only the
  // helper returns; the calling test goes on to its next source.
  ASSERT_EQ(a.size(), b.size()) << context;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Token &x = a[i], &y = b[i];
    // Spacing is compared for punctuation only.
    bool same = x.kind == y.kind && x.text() == y.text() && x.raw() == y.raw() && x.delim() == y.delim() &&
                (!x.is_punct() || x.spacing() == y.spacing());
    ASSERT_TRUE(same) << context << "\nfirst difference at token " << i << ": " << render_token(x) << " vs "
                      << render_token(y);
  }
}

TEST(SourcePrinter, ReadableLayout) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"fn f(a: u32) -> Vec<u8> { let x = a.b::<T>(1); if (x) { y } else {} }",
       "fn f(a: u32) -> Vec<u8> {\n  let x = a.b::<T>(1);\n  if (x) {\n    y\n  } else {}\n}\n"},
      {"#[inline] #[a(b)] pub fn g() {} struct S;", "#[inline]\n#[a(b)]\npub fn g() {}\nstruct S;\n"},
      {"::kelvo::span!(target: module_path!(), \"n\", a = a,); [0; 3]",
       "::kelvo::span!(target: module_path!(), \"n\", a = a,);\n[0; 3]\n"},
      {"match x { A => {} B => 1, }", "match x {\n  A => {}\n  B => 1,\n}\n"},
      {"//! d\nfn f<'a>(x: &'a mut T) {}", "//! d\nfn f<'a>(x: &'a mut T) {}\n"},
      // Prefix operators glue to their operand; keywords keep their space before paths and `!`.
      {"if ::m::on!(a) || !b.c(&self, *p, -1) { x = a & b - c; } #[a] {} f(v)?",
       "if ::m::on!(a) || !b.c(&self, *p, -1) {\n  x = a & b - c;\n}\n#[a]\n{}\nf(v)?\n"},
      {"S { a: 1, b: 2 }", "S {\n  a: 1,\n  b: 2\n}\n"},
      // An inner doc attribute as the lexer makes it (`#` alone) prints as the comment it comes
      // from where a comment says the same; else as tokens that keep the `#` alone.
      {"mod m { //! a \"quoted\" \\ text\n fn f() {} }", "mod m {\n  //! a \"quoted\" \\ text\n  fn f() {}\n}\n"},
      {"/*! one line */", "//! one line \n"},
      {"/*! two\n lines */ x", "# ![doc = \" two\\n lines \"]\nx\n"},
      {"# ![doc = r\"raw\"]", "# ![doc = r\"raw\"]\n"},
      {"#![doc = \"joint\"]", "#![doc = \"joint\"]\n"},
      {"# ![doc = \"a\"] # ![doc(hidden)] # !x", "//!a\n# ![doc(hidden)]\n# !x\n"},
      {"f(1, //! c\n)", "f(1,\n//! c\n)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(print_source(lexed(c.src)), c.want) << c.src;
}

// Spacing as rustfmt writes the common forms; each line prints as it is written.
TEST(SourcePrinter, SpacesCommonFormsAsRustfmt) {
  // No entry has anything inside a block or after a `;`, so the printer adds just the last line
  // break. The entries also separate the readings of `<`: `HashMap<K` opens generics by its
  // capital, `fn f<U>` by the `fn` before the name, while `a < b` stays a comparison.
  const char* lines[] = {
      "impl<'a, T: Debug + 'a> Trait<T> for S<'a, T> where T: Into<String> {}",
      "fn f<U>(&mut self, x: &[u8], y: *const T) -> Result<(), Box<dyn Error + Send>> {}",
      "let v: HashMap<K, Vec<u8>> = Vec::<u8>::new().iter().sum::<u32>();",
      "f::<Vec<Vec<u8>>>(&*p, -1, !b, &&x)?.g()?;",
      "let q = <T as Default>::default() as u32 & 1;",
      "x.map(|(a, b)| a * b).filter(|x: &u32| -x > 0).map(move || -> u32 {});",
      "for i in 0..n {}",
      "r = 1..=10;",
      "w = \"loud\".into() + 1.max(2) + 1.0.sqrt() + x.0.1 + (1.).x;",
      "if a < b && c > d || e <= f && !g {}",
      "use std::collections::{HashMap, HashSet};",
      "'outer: loop {}",
      "break 'outer;",
      "::kelvo::event!(target: module_path!(), Level::DEBUG, return = ?x, %y);",
      "fn f(x: Option<&Item>, y: Vec<&mut T>, z: Result<&'a T, &&E>) -> Box<&'static str> {}",
      "let v = Vec::<&T>::new() + f::<&mut U>(&*p);",
      "fn g<'a, T>(x: &'a [T], y: &'a (u8, u8), z: &'a &'b T, w: PhantomData<*mut &'a ()>) {}",
      "#![allow(dead_code)]",
      "#[derive(Debug, Clone)]",
  };
  for (const char* line : lines) EXPECT_EQ(print_source(lexed(line)), std::string(line) + "\n");
}

TEST(SourcePrinter, IndentationStopsGrowingAtTheLimit) {
  // Ten levels past the limit, so the cap must take effect. If the limit were 3, 13 nested braces
  // would give 27 lines, the widest indent being 6 spaces.
  std::size_t deep = kMaxIndent + 10;
  std::string src = std::string(deep, '{') + "x" + std::string(deep, '}');
  std::string printed = print_source(lexed(src));
  std::size_t widest = 0, lines = 0;
  for (std::size_t b = 0, e; b < printed.size(); b = e + 1, ++lines) {
    // The search finds a line break on each pass because the printed text ends with one; `b = e +
    // 1` relies on that to reach the end.
    e = printed.find('\n', b);
    widest = std::max(widest, printed.find_first_not_of(' ', b) - b);
  }
  EXPECT_EQ(widest, 2 * kMaxIndent);
  // One line per opening brace, one for `x`, one per closing brace.
  EXPECT_EQ(lines, 2 * deep + 1);
}

TEST(SourcePrinter, PrintsWhatLexesBackToTheSameTokens) {
  const char* sources[] = {
      "a+=b &&c & &d -1 ..= ... a. b 1 .max 1.0.x x.0 'a' 'a: loop {} &'a T",
      "#!#[x] r#match r#a <<= >>= |x| x || y ::a::b !x != y $x #",
      "#[doc = r#\"a\"#] b\"x\" c\"y\" 0x1f_u8 1e-5 \"s\"suf",
      "x = /* c */ 1; y /= / 2;",
      "if ::a::b!(c) || !d { &'a *e - -f } if !x {} return &y; in &z",
      "macro_rules! m { ($($i:ident),*) => { $(f($i);)* }; } m! { $(a),* ;; x }",
      "x += //! c\n 1; f(//! in parens\n) /*! block\n two */ y #//! after a hash\n",
      "Option<&'a T> Vec<<T as A>::B> &'a [u8] &'a (u8) <&mut T>::f",
  };
  for (const char* src : sources) {
    TokenStream in = lexed(src);
    std::string text = print_source(in);
    expect_same_tokens(in, lexed(text), std::string(src) + "\nprinted as:\n" + text);
  }
  // Macro output can hold spacings the lexer never makes; the text must still lex back.
  TokenStream built;
  // Glued, the two slashes would start a comment, so a space parts them even though the first is
  // joint. That loses its spacing, which is why the text is compared here and not the tokens.
  built.punct('/', Spacing::Joint, kCallSite);
  built.punct('/', Spacing::Alone, kCallSite);
  built.punct('\'', Spacing::Joint, kCallSite);
  built.ident("a", kCallSite);
  built.punct('+', Spacing::Alone, kCallSite);
  built.punct('+', Spacing::Alone, kCallSite);
  EXPECT_EQ(print_source(built), "/ / 'a + +\n");
  // A comment after a joint character would make it alone.
  TokenStream joint_before;
  // The pending joint `=` makes match_held() refuse the doc attribute, so it prints as plain
  // tokens, with `#` directly after `=`.
  joint_before.punct('=', Spacing::Joint, kCallSite);
  joint_before.append(lexed("//! x"));
  expect_same_tokens(joint_before, lexed(print_source(joint_before)), print_source(joint_before));
  TokenStream invisible;
  invisible.ident("a", kCallSite);
  // The group's delimiters print nothing and leave the previous token as it was, so `a` and `b`
  // are spaced as neighbours.
  invisible.group(Delim::None, kCallSite, lexed("b + c"));
  EXPECT_EQ(print_source(invisible), "a b + c\n");
}

TEST(SourcePrinter, RealFilesLexBackToTheSameTokens) {
  std::filesystem::path dir = std::filesystem::path(KELVO_SOURCE_DIR) / "tests/fixtures/lex";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".rs") continue;
    // Binary mode keeps the line endings as they are in the file.
    std::ifstream in(entry.path(), std::ios::binary);
    std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TokenStream tokens = lexed(src);
    expect_same_tokens(tokens, lexed(print_source(tokens)), entry.path().string());
    ++files;
  }
  // Without this, a directory holding no `.rs` files would pass with nothing checked.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace kelvo::tools
