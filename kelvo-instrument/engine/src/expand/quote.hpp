// Output templates written as Rust text, lexed once and expanded on each call:
//
//   static const Template kSpan("::kelvo::span!($args)");
//   kSpan.expand_into(out, span, {{"args", ts}});
//
// The text is tokenized the way the compiler's lexer would (identifiers,
// punctuation joint when the next character is punctuation, `"..."` string
// literals, delimited groups); every token it makes carries the span given to
// the expansion. `$name` splices the tokens of the hole of that name, which
// keep their own spans. A hole's tokens are a stream or another template
// expansion (`Quoted`), written straight into the output, so a large stream
// such as a function body is copied once however deeply it is nested.
// Templates are fixed texts of this program, so an unknown hole is a bug of the
// caller: it splices nothing (the tests of each template would show it).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lex/token.hpp"

namespace kelvo {

struct Quoted;

// The tokens of a hole: a stream or a balanced range of one as it is, one token, or a template
// expanded in place.
class Splice {
 public:
  Splice(const TokenStream& tokens) : Splice(tokens, 0, tokens.size()) {}
  Splice(const TokenStream& tokens, std::size_t begin, std::size_t end) : tokens_(&tokens), begin_(begin), end_(end) {}
  Splice(const Token& token) : token_(&token) {}
  Splice(const Quoted& quoted) : quoted_(&quoted) {}

  void write(TokenStream& out) const;
  // At least as many tokens as write appends (a reference stands for a whole tree).
  std::size_t size_bound() const;

 private:
  const TokenStream* tokens_ = nullptr;
  std::size_t begin_ = 0, end_ = 0;  // of tokens_
  const Token* token_ = nullptr;
  const Quoted* quoted_ = nullptr;
};

struct Hole {
  std::string_view name;
  Splice tokens;
};

// A template text, lexed when it is made and immutable after: keep hot ones
// as function-local `static const` objects.
class Template {
 public:
  explicit Template(std::string_view text);

  void expand_into(TokenStream& out, SpanId span, std::initializer_list<Hole> holes = {}) const;
  TokenStream expand(SpanId span, std::initializer_list<Hole> holes = {}) const;
  std::size_t size_bound(std::initializer_list<Hole> holes) const;

 private:
  // A run is tokens_ [at, at + size), balanced, copied in one go with the expansion's span; an
  // Open or Close is the delimiter of a group with a hole inside.
  enum class PieceKind : std::uint8_t { Run, Open, Close, Hole };
  struct Piece {
    PieceKind kind;
    Delim delim = Delim::None;
    std::uint32_t at = 0, size = 0;  // Run: its tokens in tokens_; Hole: its name in text_
  };
  std::string_view text(const Piece& p) const { return std::string_view(text_).substr(p.at, p.size); }

  std::string text_;
  // The tokens, made once: an expansion copies them with its span.
  TokenStream tokens_;
  std::vector<Piece> pieces_;
};

// An expansion waiting to be spliced as a hole's tokens. Declare it as a named
// variable: `holes` borrows the braced list written in its initializer.
struct Quoted {
  const Template& tmpl;
  SpanId span;
  std::initializer_list<Hole> holes;
};

// A text expanded once, lexed on the spot: for output made rarely.
TokenStream quote(std::string_view tmpl, SpanId span, std::initializer_list<Hole> holes = {});

}  // namespace kelvo
