// Helpers shared by the parse files (not part of the parser's public face).
#pragma once

#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

// `'` joint with an identifier: a lifetime or a label, at the n-th token tree; or an
// invisible group holding just that (a declarative macro's `$l:lifetime`), one tree.
bool at_lifetime(const Cursor& cur, std::size_t n = 0);
// `::` at the n-th token tree (Cursor::at(Op) looks at the current position only).
bool at_path_sep(const Cursor& cur, std::size_t n);
// `_`, whether the token stream made it an identifier or a punctuation character.
inline bool is_underscore(const Token& t) { return t.is(Kw::Underscore) || t.is_punct('_'); }
// The same at the n-th token tree.
bool at_underscore(const Cursor& cur, std::size_t n = 0);
// An identifier that may stand as a path segment: a non-keyword, or `self`, `super`, `crate`, `Self`.
bool is_path_segment_ident(const Token& t);
// A path begins here: a segment identifier, `::` or `<`.
bool at_path_start(const Cursor& cur);
// `::` followed by a segment identifier (so a `::` before `{` or `*` of a use tree is left alone).
bool at_path_sep_segment(const Cursor& cur);
// An item begins here (after its outer attributes): a keyword or contextual keyword that
// starts an item, `pub`, or `macro_rules!`. Macro calls of other paths are not counted.
bool at_item_start(const Cursor& cur);

Result<NodeId> parse_name(Cursor& cur);      // Name: an identifier, keywords refused
Result<NodeId> parse_name_ref(Cursor& cur);  // NameRef: an identifier, or `self`/`super`/`crate`/`Self`
// TokenTree: the group at the cursor, whole, kept as raw tokens.
Result<NodeId> parse_token_tree(Cursor& cur);
// Attr: one `#[...]` or `#![...]` at the cursor.
Result<NodeId> parse_attr(Cursor& cur);

Result<NodeId> parse_abi(Cursor& cur);                         // at `extern`
Result<NodeId> parse_ret_type(Cursor& cur, bool allow_bounds); // at `->`
Result<NodeId> parse_for_binder(Cursor& cur);                  // at `for`
Result<NodeId> parse_generic_args(Cursor& cur);                // GenericArgList at `<`
// TypeBoundList; with `single`, just one bound (where `+` would be ambiguous).
Result<NodeId> parse_type_bound_list(Cursor& cur, bool single = false);
// A TypeBound can start here.
bool at_type_bound_start(const Cursor& cur);
// ConstArg: literal, `-` literal, or a block.
Result<NodeId> parse_const_arg(Cursor& cur);
// MacroCall given its already parsed path (the last node); the cursor is at `!`.
Result<NodeId> parse_macro_call_rest(Cursor& cur, NodeId path);
// A function's parameter list (`(` ... `)`): SelfParam, Param, VariadicParam entries.
// `fn_ptr`: the entries of a function-pointer type, whose names are optional.
Result<NodeId> parse_param_list(Cursor& cur, bool fn_ptr);

// Fails with "unexpected token" unless the cursor is at the end of its range.
Status expect_end(const Cursor& cur);

// Parses `entry` repeatedly over the whole of `inner` (the inside of a group),
// with a comma between entries and an optional trailing one.
template <class F>
Status parse_comma_separated(Cursor& inner, F&& entry) {
  while (!inner.eof()) {
    KELVO_CHECK(entry());
    if (inner.eof()) break;
    KELVO_CHECK(inner.expect_punct(','));
  }
  return ok_status();
}

// A group at the cursor holding a comma-separated list: `entry(inner)` parses each entry.
template <class F>
Status parse_group_list(Cursor& cur, F&& entry) {
  Cursor inner = cur.enter_group();
  return parse_comma_separated(inner, [&] { return entry(inner); });
}

// `<` entry,* `>` (not a group: the angle brackets are punctuation).
template <class F>
Status parse_angle_list(Cursor& cur, F&& entry) {
  KELVO_CHECK(cur.expect_punct('<'));
  while (!cur.at_punct('>')) {
    KELVO_CHECK(entry());
    if (cur.at_punct('>')) break;
    if (!cur.eat_punct(',')) return cur.error(diagnostic<Diag::ExpectedCommaOrAngle>());
  }
  cur.bump();
  return ok_status();
}

// An invisible group holding one construct that `inner_parse` reads, as a node of `kind`.
template <class F>
Result<NodeId> parse_invisible_group(Cursor& cur, SyntaxKind kind, F&& inner_parse) {
  Open n = cur.open(kind);
  Cursor inner = cur.enter_group();
  KELVO_CHECK(inner_parse(inner));
  KELVO_CHECK(expect_end(inner));
  return cur.complete(n);
}

// A Name that may also be `_` (`const _`, `as _`).
Result<NodeId> parse_name_or_underscore(Cursor& cur);
// [`:` TypeBoundList], the list possibly empty (`T:`).
Status parse_opt_colon_bounds(Cursor& cur);

}  // namespace kelvo::syntax
