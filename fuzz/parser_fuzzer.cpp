// Fuzzes the parser with token streams. The input is lexed as source text when it
// lexes; otherwise its bytes drive a small token-stream builder, so that deep and
// odd streams (unbalanced angle brackets, invisible groups) reach the parser too.
// The same bytes also drive a generator of Rust text that mixes the constructs
// that nest (prefix, binary, assignment, range, call, method, index, closure,
// block, `if`/`match`, types, patterns, generics), each repeated up to thousands
// of times, so that deep input of every shape is searched for.
// A parse must never crash; a successful one must print back its input, keep
// the parser's height bound, and copy, compare and walk as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/lexer.hpp"
#include "platform/syntax/parser.hpp"
#include "platform/syntax/walker.hpp"
#include "testing/syntax_testing.hpp"

namespace {

using namespace kelvo;

// Each byte picks one token; groups nest up to a fixed depth and are closed at the end.
TokenStream build_from_bytes(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kWords[] = {"fn",   "x",     "impl", "for",  "where", "dyn",  "mut",
                                                "self", "const", "pub",  "crate", "as",   "struct", "let",
                                                "match", "if",  "move", "async", "unsafe", "_"};
  static constexpr std::string_view kPunct = "<>:;,=&*+-!#?'|.@~";
  TokenStream ts;
  std::vector<int> open;
  SpanId span = 1;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = data[i];
    switch (b % 5) {
      case 0: ts.ident(kWords[(b / 5) % std::size(kWords)], span++); break;
      case 1: ts.punct(kPunct[(b / 5) % kPunct.size()], (b & 0x80) ? Spacing::Joint : Spacing::Alone, span++); break;
      case 2: ts.literal((b & 0x40) ? "\"s\"" : "1", span++); break;
      case 3:
        if (open.size() < 600) {
          ts.open(static_cast<Delim>((b / 5) % 4), span++);
          open.push_back(1);
        }
        break;
      case 4:
        if (!open.empty()) {
          ts.close(span++);
          open.pop_back();
        }
        break;
    }
  }
  while (!open.empty()) {
    ts.close(span++);
    open.pop_back();
  }
  return ts;
}

// Rust text from bytes: each byte picks a construct, and wrappers repeat up to
// 4096 times around what is inside, so that a few bytes make deep input. The
// generator's own recursion is bounded by `level`; its output by kMaxText.
class Generator {
 public:
  Generator(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  std::string function() {
    out_ = "fn f() { ";
    expr(kLevels);
    out_ += "; }";
    return std::move(out_);
  }

 private:
  static constexpr int kLevels = 6;
  static constexpr std::size_t kMaxText = 64000;

  struct Wrapper {
    std::string_view open, close;
  };
  static constexpr Wrapper kExprWrappers[] = {
      {"(", ")"}, {"[", "]"}, {"{ ", " }"}, {"-", ""}, {"!", ""}, {"&", ""}, {"&mut ", ""}, {"*", ""},
      {"a = ", ""}, {"a += ", ""}, {"a <<= ", ""}, {"a |= ", ""}, {"..", ""}, {"..=", ""}, {"a..", ""},
      {"|x| ", ""}, {"move || ", ""}, {"|x: u8| -> u8 { ", " }"}, {"return ", ""}, {"break ", ""},
      {"f(", ")"}, {"f(a, ", ")"}, {"a.m(", ")"}, {"a[", "]"}, {"a + (", ")"}, {"a * ", ""},
      {"if a { ", " } else { a }"}, {"if ", " {}"}, {"if let x = ", " {}"}, {"while ", " {}"},
      {"for x in ", " {}"}, {"match a { _ => ", " }"}, {"match ", " { _ => a }"}, {"{ let x = ", "; x }"},
      {"unsafe { ", " }"}, {"loop { ", " }"}, {"'l: { ", " }"}, {"(a, ", ")"}, {"[a; ", "]"},
      {"S { a: ", " }"}, {"async move { ", " }"}, {"(", ").a"}, {"(", ")?"}, {"(", ") as u8"},
      {"(", ")(a)"}, {"#[a] ", ""}, {"box ", ""}, {"yield ", ""}, {"a && ", ""}, {"a || let x = ", ""},
  };
  static constexpr std::string_view kSuffixes[] = {
      ".a", ".f()", "?", "[0]", ".0.1", " as u8", " + a", " * a", ".await", "(a)", ".m::<u8>(a)",
      " = a", " += a", " == a", "..", " && a", " as T<u8>", ".0",
  };
  static constexpr std::string_view kBinOps[] = {
      " = ", " += ", " -= ", " <<= ", " >>= ", " .. ", " ..= ", " + ", " * ", " && ", " || ", " == ",
      " < ", " << ", " | ", " as ",
  };
  static constexpr std::string_view kAtoms[] = {"a", "1", "\"s\"", "a::<u8>", "S { a }", "()", "self", "..", "_"};
  // Types, patterns and generics where an expression holds them, and statements.
  static constexpr std::string_view kForms[] = {
      "{ let x: $t = f::<$t>($e) as $t; }",
      "match |$p| a { $p if a => $e, _ => a }",
      "{ let $p = $e; if let $p = a {} }",
      "{ fn g<T: $t, const N: usize>(x: $t) -> impl Tr where T: $t {} $e }",
      "{ $e; $e }",
  };
  static constexpr Wrapper kTypeWrappers[] = {
      {"&", ""}, {"&'a mut ", ""}, {"*const ", ""}, {"[", "]"}, {"[", "; 1]"}, {"Vec<", ">"},
      {"fn(", ") -> u8"}, {"fn() -> ", ""}, {"impl Fn() -> ", ""}, {"dyn Fn(", ")"}, {"(", ",)"},
      {"<", " as Tr>::A"}, {"A<B, ", ">"}, {"Box<dyn Tr<", "> + Send>"}, {"impl Tr<A = ", ">"},
      {"for<'a> fn(", ")"}, {"(", ")"},
  };
  static constexpr std::string_view kTypeAtoms[] = {"u8", "T", "A::B<C>", "_", "!", "Self::A", "impl A + B"};
  static constexpr Wrapper kPatWrappers[] = {
      {"(", ",)"}, {"(a, ", ")"}, {"&", ""}, {"&mut ", ""}, {"S { a: ", " }"}, {"[", ", ..]"},
      {"x @ ", ""}, {"box ", ""}, {"(a | ", ")"}, {"T(", ")"}, {"ref x @ ", ""}, {"[a, ", "]"},
  };
  static constexpr std::string_view kPatAtoms[] = {"x", "_", "1..=2", "A::B", "..", "mut x", "-1", "S { .. }"};

  std::uint8_t next() { return p_ < end_ ? *p_++ : 0; }
  template <class T, std::size_t N>
  const T& pick(const T (&table)[N]) {
    return table[next() % N];
  }

  // How often to repeat a wrapper or a suffix: mostly a few times, one time in eight up to 4096.
  std::size_t count() {
    std::uint8_t b = next();
    return (b & 0xe0) == 0xe0 ? std::size_t{1} << (b % 13) : 1 + b % 3;
  }

  // One wrapper around what `inner` writes, repeated as count() says and the output allows.
  template <class F>
  void wrap(const Wrapper& w, F&& inner) {
    std::size_t n = count();
    std::size_t room = out_.size() < kMaxText ? (kMaxText - out_.size()) / (w.open.size() + w.close.size() + 1) : 0;
    n = std::min(n, std::max<std::size_t>(room, 1));
    for (std::size_t i = 0; i < n; ++i) out_ += w.open;
    inner();
    for (std::size_t i = 0; i < n; ++i) out_ += w.close;
  }

  void repeat(std::string_view text) {
    std::size_t n = count();
    for (std::size_t i = 0; i < n && out_.size() < kMaxText; ++i) out_ += text;
  }

  void expr(int level) {
    if (level == 0) {
      out_ += pick(kAtoms);
      return;
    }
    switch (next() % 9) {
      case 0: out_ += pick(kAtoms); break;
      case 1: case 2: wrap(pick(kExprWrappers), [&] { expr(level - 1); }); break;
      case 3:
        expr(level - 1);
        repeat(pick(kSuffixes));
        break;
      case 4:
        expr(level - 1);
        out_ += pick(kBinOps);
        expr(level - 1);
        break;
      default: fill(pick(kForms), level - 1); break;
    }
  }

  // Writes `form` with each `$e`, `$t` and `$p` replaced by an expression, a type or a pattern.
  void fill(std::string_view form, int level) {
    for (std::size_t i = 0; i < form.size(); ++i) {
      if (form[i] != '$' || i + 1 == form.size()) {
        out_ += form[i];
        continue;
      }
      switch (form[++i]) {
        case 'e': expr(level); break;
        case 't': type(level); break;
        default: pattern(level); break;
      }
    }
  }

  void type(int level) {
    if (level == 0 || next() % 4 == 0) {
      out_ += pick(kTypeAtoms);
      return;
    }
    wrap(pick(kTypeWrappers), [&] { type(level - 1); });
  }

  void pattern(int level) {
    if (level == 0 || next() % 4 == 0) {
      out_ += pick(kPatAtoms);
      return;
    }
    wrap(pick(kPatWrappers), [&] { pattern(level - 1); });
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::string out_;
};

bool same_token(const Token& a, const Token& b) { return a.text() == b.text() && a.span == b.span && a.kind == b.kind; }

// The tree's tokens are the input's, token for token; every invariant of the tree holds
// (its height among them); a copy is equal to it; the walker goes through it.
void check(const TokenStream& ts, Result<syntax::SyntaxTree> (*parse)(const TokenStream&)) {
  auto r = parse(ts);
  if (!r) return;
  const syntax::SyntaxTree& t = *r;
  if (!t.verify(syntax::kMaxTreeHeight, true).empty()) std::abort();
  TokenStream back = t.tokens(t.root());
  if (back.size() != ts.size()) std::abort();
  for (std::size_t i = 0; i < ts.size(); ++i)
    if (!same_token(ts[i], back[i])) std::abort();
  syntax::SyntaxTree copy = t.copy(t.root());
  if (!syntax::structurally_equal(copy, copy.root(), t, t.root())) std::abort();
  syntax::Rewriter rewriter;
  if (!syntax::rewrite(syntax::view(t, t.root()), rewriter).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LexResult lexed = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  TokenStream ts = std::get_if<Lexed>(&lexed) ? std::get<Lexed>(std::move(lexed)).tokens : build_from_bytes(data, size);
  check(ts, syntax::parse_file);
  check(ts, syntax::parse_fn_item);
  LexResult generated = lex(Generator(data, size).function());
  if (auto* ok = std::get_if<Lexed>(&generated)) check(ok->tokens, syntax::parse_fn_item);
  return 0;
}
