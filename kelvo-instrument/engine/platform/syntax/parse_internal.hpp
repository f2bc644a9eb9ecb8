// Helpers shared by the parse files (not part of the parser's public face).
#pragma once

#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

// `'` joint with an identifier: a lifetime or a label, at the n-th token tree; or an
// invisible group holding just that (a declarative macro's `$l:lifetime`), one tree.
bool at_lifetime(const Cursor& cur, std::size_t n = 0);
// `::` at the n-th token tree (Cursor::at_op looks at the current position only).
bool at_path_sep(const Cursor& cur, std::size_t n);
// `_`, whether the token stream made it an identifier or a punctuation character.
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

Result<Node> parse_name(Cursor& cur);      // Name: an identifier, keywords refused
Result<Node> parse_name_ref(Cursor& cur);  // NameRef: an identifier, or `self`/`super`/`crate`/`Self`
// TokenTree: the group at the cursor, whole, kept as raw tokens.
Result<Node> parse_token_tree(Cursor& cur);
// Attr: one `#[...]` or `#![...]` at the cursor.
Result<Node> parse_attr(Cursor& cur);

Result<Node> parse_abi(Cursor& cur);                         // at `extern`
Result<Node> parse_ret_type(Cursor& cur, bool allow_bounds); // at `->`
Result<Node> parse_for_binder(Cursor& cur);                  // at `for`
Result<Node> parse_generic_args(Cursor& cur);                // GenericArgList at `<`
// TypeBoundList; with `single`, just one bound (where `+` would be ambiguous).
Result<Node> parse_type_bound_list(Cursor& cur, bool single = false);
// A TypeBound can start here.
bool at_type_bound_start(const Cursor& cur);
// ConstArg: literal, `-` literal, or a block.
Result<Node> parse_const_arg(Cursor& cur);
// MacroCall given its already parsed path; the cursor is at `!`.
Result<Node> parse_macro_call_rest(Cursor& cur, Node path);
// A function's parameter list (`(` ... `)`): SelfParam, Param, VariadicParam entries.
// `fn_ptr`: the entries of a function-pointer type, whose names are optional.
Result<Node> parse_param_list(Cursor& cur, bool fn_ptr);

// Fails with "unexpected token" unless the cursor is at the end of its range.
Status expect_end(const Cursor& cur);

// Parses `entry` repeatedly over the whole of `inner` (the inside of a group),
// with a comma between entries and an optional trailing one.
template <class F>
Status parse_comma_separated(Cursor& inner, Node& node, F&& entry) {
  while (!inner.eof()) {
    KELVO_CHECK(entry());
    if (inner.eof()) break;
    KELVO_CHECK(inner.expect_punct(',', node));
  }
  return ok_status();
}

// A group at the cursor holding a comma-separated list: `entry(inner)` yields each entry's
// node, which goes into `node` with the delimiters and commas.
template <class F>
Status parse_group_list(Cursor& cur, Node& node, F&& entry) {
  Cursor inner = cur.enter_group(node);
  KELVO_CHECK(parse_comma_separated(inner, node, [&]() -> Status {
    KELVO_TRY(Node n, entry(inner));
    node.add(std::move(n));
    return ok_status();
  }));
  cur.close_group(inner, node);
  return ok_status();
}

// `<` entry,* `>` (not a group: the angle brackets are punctuation); `entry` yields each node.
template <class F>
Status parse_angle_list(Cursor& cur, Node& node, F&& entry) {
  KELVO_CHECK(cur.expect_punct('<', node));
  while (!cur.at_punct('>')) {
    KELVO_TRY(Node n, entry());
    node.add(std::move(n));
    if (cur.at_punct('>')) break;
    if (!cur.eat_punct(',', node)) return cur.error("expected `,` or `>`");
  }
  cur.bump_into(node);
  return ok_status();
}

// An invisible group holding one construct that `inner_parse` reads, as a node of `kind`.
template <class F>
Result<Node> parse_invisible_group(Cursor& cur, SyntaxKind kind, F&& inner_parse) {
  Node n(kind);
  Cursor inner = cur.enter_group(n);
  KELVO_TRY(Node content, inner_parse(inner));
  n.add(std::move(content));
  KELVO_CHECK(expect_end(inner));
  cur.close_group(inner, n);
  return n;
}

// A Name that may also be `_` (`const _`, `as _`).
Result<Node> parse_name_or_underscore(Cursor& cur);
// [`:` TypeBoundList], the list possibly empty (`T:`), added to `node`.
Status parse_opt_colon_bounds(Cursor& cur, Node& node);

}  // namespace kelvo::syntax
