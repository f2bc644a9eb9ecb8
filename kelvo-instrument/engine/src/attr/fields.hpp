// The `fields(...)` and `skip(...)` lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/cursor.hpp"

namespace kelvo {

class Leftovers;

enum class FieldKind : std::uint8_t { Debug, Display, Value };

// Appends the kind's sigil (`?`, `%`, nothing) with the call-site span.
void to_tokens(FieldKind kind, TokenStream& out);

// A field's name: identifiers joined by dots (`user.id`, keywords allowed), or one braced expression.
class FieldName {
 public:
  enum class Kind : std::uint8_t { Dotted, Braced };

  // `idents` non-empty; `dots` holds the dots between them, so dots.size() + 1 == idents.size().
  FieldName(std::vector<Token> idents, std::vector<Token> dots)
      : kind_(Kind::Dotted), idents_(std::move(idents)), dots_(std::move(dots)) {}
  explicit FieldName(TokenStream braced_expr) : kind_(Kind::Braced), expr_(std::move(braced_expr)) {}

  Kind kind() const { return kind_; }
  // Dotted: the identifiers in order (empty for Braced).
  const std::vector<Token>& idents() const { return idents_; }
  // Braced: the expression (null for Dotted).
  const TokenStream* expr() const { return expr_ ? &*expr_ : nullptr; }

  // Dotted: the identifiers and dots as written; Braced: `{ expr }`, braces at the call site.
  void to_tokens(TokenStream& out) const;

 private:
  Kind kind_;
  std::vector<Token> idents_;
  std::vector<Token> dots_;
  std::optional<TokenStream> expr_;
};

// One entry of `fields(...)`.
struct Field {
  FieldName name;
  // The expression after `=` as it goes out: its token trees the compiler's own, so that the
  // invisible groups of macro fragments inside them keep their meaning.
  std::optional<TokenStream> value;
  FieldKind field_kind = FieldKind::Value;
  TokenStream written;  // a copy of the value's tokens, for the expansion to read and rename

  // `name = kind value`, `name = ::kelvo::field::Empty`, or `kind name`.
  void to_tokens(TokenStream& out) const;
};

// The entries of `fields(...)` with the commas written between (and after) them.
struct Fields {
  std::vector<Field> entries;
  std::vector<Token> commas;  // commas[i] follows entries[i]; one fewer when there is no trailing comma

  void to_tokens(TokenStream& out) const;
};

// The names of `skip(...)`, in the order written, without duplicates. Membership is by the
// identifier's text, the raw prefix included (`a` and `r#a` differ).
class Skips {
 public:
  const std::vector<Token>& names() const { return names_; }
  bool empty() const { return names_.empty(); }
  bool contains(const Token& ident) const;
  // False (and nothing added) when a name with the same text is already there.
  bool insert(Token ident);

 private:
  std::vector<Token> names_;
};

// Parses `fields(...)` (the cursor stands at the keyword `fields`).
Result<Fields> parse_fields(syntax::Cursor& cur, Leftovers& leftovers);
// Parses one entry of `fields(...)`.
Result<Field> parse_field(syntax::Cursor& cur, Leftovers& leftovers);
// Parses `skip(...)` (the cursor stands at the keyword `skip`).
Result<Skips> parse_skips(syntax::Cursor& cur);

}  // namespace kelvo
