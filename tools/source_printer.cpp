#include "tools/source_printer.hpp"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "platform/lex/lexer.hpp"
#include "platform/lex/render.hpp"
#include "platform/syntax/parser.hpp"

namespace kelvo::tools {
namespace {

using Role = SourcePrinter::Role;

bool is_punct(const Token& t, char c) { return t.is_punct(c); }
bool joint(const Token& t) { return t.is_punct() && t.spacing() == Spacing::Joint; }

// Words after which `(` or `[` opens an operand, not a call or an index.
bool is_operand_keyword(const Token& t) {
  static constexpr Kw kWords[] = {Kw::If,    Kw::While, Kw::Match, Kw::In,     Kw::Return, Kw::Let,   Kw::Mut,  Kw::For,
                                  Kw::As,    Kw::Else,  Kw::Move,  Kw::Break,  Kw::Where,  Kw::Dyn,   Kw::Impl, Kw::Unsafe,
                                  Kw::Async, Kw::Await, Kw::Yield, Kw::Ref,    Kw::Static, Kw::Const, Kw::Type};
  for (Kw k : kWords)
    if (t.is(k)) return true;
  return false;
}

// An identifier that names something, as opposed to a keyword that an operand follows.
bool is_name(const Token& t) { return t.is_ident() && !is_operand_keyword(t); }

// Words whose `<` after them opens generics: `impl<T>`, `for<'a>`.
bool takes_generics(const Token& t) { return t.is(Kw::Impl) || t.is(Kw::For); }

// Words after which a name and then `<` declares generics: `fn f<T>`, `struct S<T>`.
bool declares_generics(const Token& t) {
  return t.is(Kw::Fn) || t.is(Kw::Struct) || t.is(Kw::Enum) || t.is(Kw::Union) ||
         t.is(Kw::Trait) || t.is(Kw::Type);
}

// Type names are capitalized; `N < M` of constants is taken for generics too, which only
// costs two spaces.
bool capitalized(const Token& t) { return t.is_ident() && !t.text().empty() && t.text()[0] >= 'A' && t.text()[0] <= 'Z'; }

// Prefix operators, and the `?x` and `%x` of field values in the event macros.
bool unary_char(char c) { return c == '&' || c == '*' || c == '-' || c == '!' || c == '?' || c == '%'; }

// A number literal glued to a `.` could read as a float: `1.` + `.` is `1..`, `1` + `.` + `)`
// is `1.)`. Before `..` or a name the `.` stays apart in the lexer (`0..n`, `1.max`).
bool dot_needs_space(const Token& literal, const Token& dot, const Token* after) {
  std::string_view s = literal.text();
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  if (s.back() == '.') return true;
  return dot.spacing() == Spacing::Alone && !(after && after->is_ident());
}

// The name of a lifetime or label: an identifier after a joint `'`.
bool lifetime_name(const Token& t, const Token* before) {
  return t.is_ident() && before && joint(*before) && before->is_punct('\'');
}

// Whether an operand may start after `before`: nothing that ends one comes first.
bool prefix_position(const Token* before, Role before_role) {
  if (!before) return true;
  if (before->is_punct()) return !before->is_punct('?') && before_role != Role::AngleClose;
  return before->is_open() || (before->is_ident() && !is_name(*before));
}

}  // namespace

void SourcePrinter::put(const Token& t) {
  if (held_.empty() && !t.is_punct('#')) return emit(t);
  held_.push_back(t);
  for (;;) {
    Held m = match_held();
    if (m == Held::Partial) return;
    if (m == Held::Whole && print_doc_comment()) return held_.clear();
    emit(held_.front());
    held_.erase(held_.begin());
    if (held_.empty()) return;
  }
}

void SourcePrinter::emit(const Token& t) {
  if (pending_) print(*pending_, &t);
  pending_ = t;
}

SourcePrinter::Held SourcePrinter::match_held() const {
  // After a joint punctuation character a comment would make it alone.
  if (pending_ && joint(*pending_)) return Held::No;
  auto alone = [](const Token& t, char c) { return t.is_punct(c) && t.spacing() == Spacing::Alone; };
  for (std::size_t k = 0; k < held_.size(); ++k) {
    const Token& t = held_[k];
    bool fits = false;
    switch (k) {
      case 0: fits = alone(t, '#'); break;
      case 1: fits = alone(t, '!'); break;
      case 2: fits = t.is_open(Delim::Bracket); break;
      case 3: fits = t.is_ident() && !t.raw() && t.text() == "doc"; break;
      case 4: fits = alone(t, '='); break;
      case 5: fits = t.is_literal(); break;
      case 6: fits = t.is_close(); break;
    }
    if (!fits) return Held::No;
  }
  return held_.size() == 7 ? Held::Whole : Held::Partial;
}

// The comment is printed only when it lexes back to the very literal held.
bool SourcePrinter::print_doc_comment() {
  const Token& literal = held_[5];
  auto text = syntax::string_literal_value(literal.text());
  if (!text || text->find_first_of("\r\n") != std::string::npos) return false;
  std::string comment = "//!" + *text;
  LexResult relexed = lex(comment);
  const auto* l = std::get_if<Lexed>(&relexed);
  if (!l || l->tokens.size() != held_.size() || l->tokens[5].text() != literal.text()) return false;
  if (pending_) print(*pending_, &held_.front());
  pending_.reset();
  newline();
  indent();
  out_ << comment;
  line_start_ = false;
  newline();
  // What follows reads as after the attribute's `]`.
  prev2_ = literal;
  prev_ = held_.back();
  prev_role_ = Role::Other;
  raw_hash_ = raw_bang_after_hash_ = false;
  return true;
}

void SourcePrinter::finish() {
  for (const Token& t : held_) emit(t);
  held_.clear();
  if (pending_) print(*pending_, nullptr);
  pending_.reset();
  newline();
}

bool SourcePrinter::in_list() const {
  const Group& g = open_.back();
  return g.delim == Delim::Brace && !g.inline_ && g.angles == 0 && !g.closure;
}

void SourcePrinter::indent() {
  std::size_t spaces = 2 * std::min(depth_, kMaxIndent);
  for (std::size_t k = 0; k < spaces; ++k) out_.put(' ');
}

void SourcePrinter::newline() {
  if (!line_start_) out_ << '\n';
  line_start_ = true;
}

Role SourcePrinter::role_of(const Token& t, const Token* next) {
  if (!t.is_punct()) return Role::Other;
  const Token* prev = prev_ ? &*prev_ : nullptr;
  bool after_joint = prev && joint(*prev);
  // A generic `<` ends the run before it: a type starts after it (`Option<&T>`).
  if (!after_joint || prev_role_ == Role::AngleOpen) {
    // After a lifetime a type starts: `&'a &'b T`.
    run_prefix_ = prefix_position(prev, prev_role_) || (prev && lifetime_name(*prev, prev2_ ? &*prev2_ : nullptr));
    run_unary_ = true;
  }
  char c = t.text()[0];
  run_unary_ = run_unary_ && unary_char(c);
  Group& g = open_.back();
  switch (c) {
    case '<': {
      bool generic;
      if (after_joint) {
        generic = prev->is_punct(':');  // `::<`
      } else if (joint(t) && next && (next->is_punct('<') || next->is_punct('='))) {
        generic = false;  // `<<`, `<=`
      } else if (prev && prev->is_ident() && is_name(*prev)) {
        generic = capitalized(*prev) || (prev2_ && declares_generics(*prev2_));
      } else {
        generic = (prev && takes_generics(*prev)) || run_prefix_;  // `impl<T>`, `<T as Trait>::f`
      }
      if (generic) {
        ++g.angles;
        return Role::AngleOpen;
      }
      break;
    }
    case '>':
      // Not the `>` of `->` or `=>`.
      if (g.angles > 0 && !(after_joint && (prev->is_punct('-') || prev->is_punct('=')))) {
        --g.angles;
        return Role::AngleClose;
      }
      break;
    case '|':
      if (g.closure) {
        g.closure = false;
        return Role::PipeClose;
      }
      if (!after_joint && run_prefix_ && !(joint(t) && next && next->is_punct('|'))) {
        g.closure = true;
        return Role::PipeOpen;
      }
      break;
    case ';':
      g.angles = 0;
      g.closure = false;
      break;
  }
  return t.spacing() == Spacing::Alone && run_prefix_ && run_unary_ ? Role::Unary : Role::Other;
}

// Whether a space stands between the last printed token and `t`.
bool SourcePrinter::space_before(const Token& t, Role role, const Token* next) const {
  const Token& a = *prev_;
  const Token* a_prev = prev2_ ? &*prev2_ : nullptr;
  if (joint(a)) {
    // Glued, as the lexer will read it back, unless the two would start a comment.
    return is_punct(a, '/') && (is_punct(t, '/') || is_punct(t, '*'));
  }
  // Alone punctuation before punctuation needs the space that keeps it alone; a `'` starts a
  // lifetime, never punctuation, so it may follow at once.
  if (a.is_punct() && t.is_punct() && !t.is_punct('\'')) return true;
  if (a.is_open() || t.is_close()) return false;
  if (t.is_punct(',') || t.is_punct(';')) return false;
  if (t.is_punct('?') && (a.is_ident() || a.is_literal() || a.is_close())) return false;  // `f()?`
  // `a.b`, `a::b`, `"s".len()`, `f!(..)`, `#[..]`.
  if (t.is_punct('.')) return a.is_literal() && dot_needs_space(a, t, next);
  if (is_punct(a, '.') || is_punct(a, '#')) return false;
  // `&x`, `Vec<u8>`, `|x| x`.
  if (prev_role_ == Role::Unary || prev_role_ == Role::AngleOpen || prev_role_ == Role::PipeOpen) return false;
  if (role == Role::AngleClose || role == Role::PipeClose) return false;
  if (role == Role::AngleOpen) return !(is_name(a) || takes_generics(a));
  if (prev_role_ == Role::AngleClose && t.is_open(Delim::Paren)) return false;  // `f::<T>()`
  if (is_punct(a, '=') && a_prev && joint(*a_prev) && a_prev->is_punct('.')) return false;  // `0..=n`
  if (is_punct(a, ':') && a_prev && joint(*a_prev) && a_prev->is_punct(':')) return false;
  if (t.is_punct(':') && t.spacing() == Spacing::Joint) return !(is_name(a) || a.is_close());
  if ((t.is_punct('!') || t.is_punct(':')) && is_name(a)) return false;
  if ((t.is_open(Delim::Paren) || t.is_open(Delim::Bracket)) && lifetime_name(a, a_prev)) return true;  // `&'a [T]`
  if ((t.is_open(Delim::Paren) || t.is_open(Delim::Bracket)) && (a.is_ident() || a.is_close()))
    return !is_name(a) && !a.is_close();
  // `m!(..)`, and `#![..]` (whose `#` stays apart from the `!`).
  if (is_punct(a, '!') && t.is_open() && a_prev && (is_name(*a_prev) || a_prev->is_punct('#'))) return false;
  return true;
}

void SourcePrinter::print(const Token& t, const Token* next) {
  bool attr_start = raw_hash_ || raw_bang_after_hash_;
  raw_bang_after_hash_ = t.is_punct('!') && raw_hash_;
  raw_hash_ = t.is_punct('#');
  if (t.delim() == Delim::None && (t.is_open() || t.is_close())) {
    if (t.is_open()) {
      open_.push_back({Delim::None});
    } else {
      open_.pop_back();
    }
    return;
  }
  Role role = role_of(t, next);
  bool block_close = t.is_close() && t.delim() == Delim::Brace && !open_.back().inline_;
  if (block_close) {
    --depth_;
    if (!(prev_ && prev_->is_open(Delim::Brace))) newline();
  }
  if (line_start_) {
    indent();
  } else if (prev_ && space_before(t, role, next)) {
    out_.put(' ');
  }
  out_ << render_token(t);
  line_start_ = false;
  if (t.is_open()) {
    Group g{t.delim()};
    g.attr = t.delim() == Delim::Bracket && attr_start;
    // `use a::{b, c}`: the `::` before the brace.
    g.inline_ = t.delim() == Delim::Brace && prev_ && prev_->is_punct(':') && prev2_ && joint(*prev2_) &&
                prev2_->is_punct(':');
    open_.push_back(g);
    prev2_ = std::move(prev_);
    prev_ = t;
    prev_role_ = role;
    if (t.delim() == Delim::Brace && !g.inline_) {
      ++depth_;
      if (!(next && next->is_close())) newline();
    }
    return;
  }
  prev2_ = std::move(prev_);
  prev_ = t;
  prev_role_ = role;
  bool closed_attr = false;
  if (t.is_close()) {
    closed_attr = open_.back().attr;
    open_.pop_back();
  }
  if (!in_list()) return;
  // A joint `;` or `,` (`$(,)*`, `;;` in macro input) stays glued to what follows.
  if (joint(t) && next && next->is_punct()) return;
  if (t.is_punct(';') || (t.is_punct(',') && open_.size() > 1)) {
    newline();
  } else if (block_close) {
    // `})`, `},`, `};`, `}.x`, `}?`, `} else` stay on the line.
    bool glued = next && (next->is_punct(',') || next->is_punct(';') || next->is_punct('.') ||
                          next->is_punct('?') || next->is_close() || next->is(Kw::Else));
    if (!glued) newline();
  } else if (closed_attr) {
    newline();  // the end of an attribute `#[..]` or `#![..]`
  }
}

std::string print_source(const TokenStream& ts) {
  std::ostringstream out;
  SourcePrinter printer(out);
  printer.put_all(ts);
  printer.finish();
  return out.str();
}

}  // namespace kelvo::tools
