// The Rust parser: token trees to syntax trees, for the grammar the current
// stable compiler accepts. Each function parses one construct at the cursor
// into the cursor's tree and returns its node or one error; on error the
// cursor's position and the tree's last nodes are unspecified (callers that
// try alternatives save the cursor first).
//
// Naming: `parse_x` always yields a node or an error; `opt_x` may yield
// nothing (an empty optional) without consuming anything.
#pragma once

#include <optional>

#include "platform/lex/error.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo::syntax {

// Where an expression stands: in a condition (`if`, `while`, `match`
// scrutinee, `for` iterator) a struct literal is not allowed at the top.
enum class ExprContext { Normal, NoStruct };

// Paths: in expressions generic arguments need the turbofish (`a::<T>`); in types they do not.
enum class PathStyle { Expr, Type, Mod };

// Every tree the parser yields is at most this many nodes high (nesting and operator chains
// together; each node records its height), so a recursive reader of one (the generators'
// pattern and type readers, the tests' printers) needs a bounded stack. Deeper input is refused, "nesting too deep".
inline constexpr std::size_t kMaxTreeHeight = 16 * ParseState::kMaxDepth;

// Whole streams, into a tree whose root covers the whole stream (which must outlive it).
Result<SyntaxTree> parse_file(const TokenStream& ts);      // SourceFile; a shebang is not a token
Result<SyntaxTree> parse_fn_item(const TokenStream& ts);   // exactly one complete `Fn` item with a body
// A function item read as far as its body: outer attributes, visibility, signature and inner
// attributes, then a brace group kept as one raw Block flagged as holding an error (nothing in
// it is examined; a `$b:block` brace group inside its invisible group). Nothing may follow it.
Result<SyntaxTree> read_fn_item_loosely(const TokenStream& ts);

// Items.
Result<NodeId> parse_item(Cursor& cur);                       // one item with its outer attributes
Result<std::size_t> parse_outer_attrs(Cursor& cur);         // zero or more `#[...]`; how many
Status parse_inner_attrs(Cursor& cur);                      // zero or more `#![...]`
std::optional<NodeId> opt_visibility(Cursor& cur);          // `pub`, `pub(...)`, or nothing
Result<NodeId> parse_visibility_or_error(Cursor& cur);        // Visibility node (may be empty)
Result<NodeId> parse_signature(Cursor& cur);                  // Signature of a function
Result<NodeId> parse_generic_params(Cursor& cur);             // GenericParamList at `<`
Result<NodeId> parse_where_clause(Cursor& cur);               // WhereClause at `where`

// Paths, types, patterns.
Result<NodeId> parse_path(Cursor& cur, PathStyle style);
Result<NodeId> parse_type(Cursor& cur);                       // with `+` bounds where the grammar allows
Result<NodeId> parse_type_no_bounds(Cursor& cur);
Result<NodeId> parse_pattern(Cursor& cur);                    // top level: or-patterns with an optional leading `|`
Result<NodeId> parse_pattern_no_top_alt(Cursor& cur);         // one alternative (function and closure parameters)
Result<NodeId> parse_lifetime(Cursor& cur);

// Identifiers. `parse_ident` refuses keywords ("expected identifier", or
// "expected identifier, found keyword `fn`"); `parse_ident_any` takes keywords
// too ("expected ident"). Raw identifiers are identifiers in both. The token
// is the stream's own.
Result<const Token*> parse_ident(Cursor& cur);
Result<const Token*> parse_ident_any(Cursor& cur);

// Expressions, statements, blocks.
Result<NodeId> parse_expr(Cursor& cur, ExprContext ctx = ExprContext::Normal);
Result<NodeId> parse_block(Cursor& cur);                      // Block at `{`: inner attributes and statements
Result<NodeId> parse_block_expr(Cursor& cur);                 // a block-like expression as a const argument

// Literal values.
// The value of a string literal (plain, raw, with escapes resolved), or nothing when `text` is not one.
std::optional<std::string> string_literal_value(std::string_view text);
// The value of an integer literal in any base, separators and suffix ignored; nothing when
// `text` is not an integer literal or the value does not fit in 64 bits.
std::optional<std::uint64_t> integer_literal_value(std::string_view text);
bool is_string_literal(std::string_view text);   // "..." or r#"..."# (no byte or C strings), suffix allowed
bool is_integer_literal(std::string_view text);  // 12, 0x1f, 1_000u8 (not a float)

}  // namespace kelvo::syntax
