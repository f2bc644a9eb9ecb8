// A token stream printed as readable Rust source: a line break after `{`,
// `}` and `;` of item and statement lists, indentation by brace depth (up to
// kMaxIndent levels), and spaces where rustfmt puts them for common forms
// (`Vec<u8>`, `Option<&'a T>`, `f::<T>()`, `a.b()?`, `&x`, `-1`, `|x| x`,
// `0..=n`, `#[a]`), placed so that the text lexes back to the same tokens,
// spacing of punctuation included (an invisible group prints as its contents).
// So an inner doc attribute as the lexer makes it, whose `#` stands alone,
// prints as the `//!` comment it comes from: `#![doc = ..]` would lex back
// with a joint `#`.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/lex/token.hpp"
#include "tools/token_sink.hpp"

namespace kelvo::tools {

// Writes each token as it comes; the layout looks one token ahead, so the last one is
// written by finish().
class SourcePrinter : public TokenSink {
 public:
  explicit SourcePrinter(std::ostream& out) : out_(out), open_{Group{Delim::Brace}} {}
  void put(const Token& t) override;
  void finish();

  // What a punctuation character does where it stands, as far as spacing goes.
  enum class Role { Other, Unary, AngleOpen, AngleClose, PipeOpen, PipeClose };

 private:
  struct Group {
    Delim delim;
    bool attr = false;    // the brackets of `#[..]` or `#![..]`
    bool inline_ = false; // a `{..}` printed on one line: a use tree after `::`
    int angles = 0;       // generic `<` open at this level
    bool closure = false; // between the `|`s of closure parameters
  };

  // Put without the look for an inner doc comment.
  void emit(const Token& t);
  enum class Held { Partial, Whole, No };
  Held match_held() const;
  bool print_doc_comment();
  void indent();
  void print(const Token& t, const Token* next);
  Role role_of(const Token& t, const Token* next);
  bool space_before(const Token& t, Role role, const Token* next) const;
  bool in_list() const;
  void newline();

  std::ostream& out_;
  std::optional<Token> pending_;
  // The tokens of what may be an inner doc comment, `#` `!` `[doc = "..."]`, held until it is
  // whole or cannot be one. Its literal's text lives in the stream it comes from, which is
  // still being put while the literal waits for its `]`.
  std::vector<Token> held_;
  std::vector<Group> open_;           // the groups around the current token; the file first
  std::size_t depth_ = 0;             // brace groups printed as blocks
  bool line_start_ = true;
  std::optional<Token> prev_, prev2_; // the last two printed tokens
  Role prev_role_ = Role::Other;
  bool raw_hash_ = false, raw_bang_after_hash_ = false; // the raw tokens just before: `#`, `#!`
  bool run_prefix_ = false, run_unary_ = false;          // the punctuation run being printed
};

std::string print_source(const TokenStream& ts);

}  // namespace kelvo::tools
