#include "tools/source_printer.hpp"

#include <vector>

#include "platform/lex/render.hpp"

namespace kelvo::tools {
namespace {

bool is_punct(const Token& t, char c) { return t.is_punct(c); }

// Words after which `(` or `[` opens an operand, not a call or an index.
bool is_operand_keyword(const Token& t) {
  static constexpr std::string_view kWords[] = {"if", "while", "match", "in", "return", "let", "mut", "for",
                                                "as", "else", "move", "break", "where", "dyn", "impl", "unsafe",
                                                "async", "await", "yield", "ref", "static", "const", "type"};
  if (!t.is_ident() || t.raw) return false;
  for (auto w : kWords)
    if (t.text == w) return true;
  return false;
}

// An identifier that names something, as opposed to a keyword that an operand follows.
bool is_name(const Token& t) { return t.is_ident() && !is_operand_keyword(t); }

// Whether a prefix operator (`&x`, `*p`, `-1`, `!b`) stands here: nothing that ends an
// operand comes before it.
bool prefix_position(const Token* before) {
  return !before || before->is_punct() || before->is_open() || (before->is_ident() && !is_name(*before));
}

// Whether a space must or should stand between `a` and the token `b` after it.
// `a_prev` is the token before `a`, when there is one.
bool space_between(const Token* a_prev, const Token& a, const Token& b) {
  if (a.is_punct() && a.spacing == Spacing::Joint) {
    // Glued, as the lexer will read it back, unless the two would start a comment.
    return is_punct(a, '/') && (is_punct(b, '/') || is_punct(b, '*'));
  }
  // Alone punctuation before punctuation needs the space that keeps it alone; a `'` starts a
  // lifetime, never punctuation, so it may follow at once.
  if (a.is_punct() && b.is_punct() && !b.is_punct('\'')) return true;
  if (a.is_open() || b.is_close()) return false;
  if (b.is_punct(',') || b.is_punct(';')) return false;
  if (b.is_punct('?') && (a.is_ident() || a.is_literal() || a.is_close())) return false;  // `f()?`
  // `a.b`, `a::b`, `f!(..)`, `#[..]`; a literal keeps its space before `.` (`1 .max` is not `1.`).
  if (b.is_punct('.')) return a.is_literal();
  if (is_punct(a, '.') || is_punct(a, '#')) return false;
  if (is_punct(a, ':') && a_prev && a_prev->is_punct(':') && a_prev->spacing == Spacing::Joint) return false;
  if (b.is_punct(':') && b.spacing == Spacing::Joint) return !(is_name(a) || a.is_close());
  if ((b.is_punct('!') || b.is_punct(':')) && is_name(a)) return false;
  if ((b.is_open(Delim::Paren) || b.is_open(Delim::Bracket)) && (a.is_ident() || a.is_close())) return !is_name(a) && !a.is_close();
  // `m!(..)`, and `#![..]` (whose `#` stays apart from the `!`).
  if (is_punct(a, '!') && b.is_open() && a_prev && (is_name(*a_prev) || a_prev->is_punct('#'))) return false;
  if ((is_punct(a, '&') || is_punct(a, '*') || is_punct(a, '-') || is_punct(a, '!')) && prefix_position(a_prev))
    return false;
  return true;
}

}  // namespace

std::string print_source(const TokenStream& ts) {
  const auto& toks = ts.tokens();
  std::string out;
  std::vector<Delim> open;  // the groups around the current token
  std::size_t depth = 0;    // indentation level: brace groups
  bool line_start = true;
  const Token* prev = nullptr;
  const Token* prev2 = nullptr;
  auto newline = [&] {
    if (!line_start) out += '\n';
    line_start = true;
  };
  // Item and statement lists: top level and brace groups.
  auto in_list = [&] { return open.empty() || open.back() == Delim::Brace; };
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (t.is_open() && t.delim == Delim::None) {
      open.push_back(Delim::None);
      continue;
    }
    if (t.is_close() && t.delim == Delim::None) {
      open.pop_back();
      continue;
    }
    bool empty_brace = t.is_close() && t.delim == Delim::Brace && prev && prev->is_open(Delim::Brace);
    if (t.is_close() && t.delim == Delim::Brace) {
      --depth;
      if (!empty_brace) newline();
    }
    if (line_start) {
      out.append(2 * depth, ' ');
    } else if (prev && space_between(prev2, *prev, t)) {
      out += ' ';
    }
    out += render_token(t);
    line_start = false;
    prev2 = prev;
    prev = &t;
    if (t.is_open()) {
      open.push_back(t.delim);
      if (t.delim == Delim::Brace) {
        ++depth;
        bool empty = i + 1 < toks.size() && toks[i + 1].is_close();
        if (!empty) newline();
      }
      continue;
    }
    if (t.is_close()) open.pop_back();
    if (!in_list()) continue;
    const Token* next = i + 1 < toks.size() ? &toks[i + 1] : nullptr;
    // A joint `;` or `,` (`$(,)*`, `;;` in macro input) stays glued to what follows.
    bool joint = t.is_punct() && t.spacing == Spacing::Joint && next && next->is_punct();
    if (joint) continue;
    if (t.is_punct(';') || (t.is_punct(',') && !open.empty())) {
      newline();
    } else if (t.is_close() && t.delim == Delim::Brace) {
      // `})`, `},`, `};`, `}.x`, `}?`, `} else` stay on the line.
      bool glued = next && (next->is_punct(',') || next->is_punct(';') || next->is_punct('.') ||
                            next->is_punct('?') || next->is_close() || next->is_word("else"));
      if (!glued) newline();
    } else if (t.is_close() && t.delim == Delim::Bracket) {
      // The end of an attribute `#[..]` or `#![..]`.
      std::size_t o = i - t.partner;
      bool attr = o > 0 && (toks[o - 1].is_punct('#') || (toks[o - 1].is_punct('!') && o > 1 && toks[o - 2].is_punct('#')));
      if (attr) newline();
    }
  }
  newline();
  return out;
}

}  // namespace kelvo::tools
