// The kinds of syntax nodes (syntax_kind.def) and their families.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo::syntax {

enum class SyntaxKind : std::uint8_t {
#define KELVO_SYNTAX_KIND(name, family) name,
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
};

inline constexpr std::size_t kSyntaxKindCount = 0
#define KELVO_SYNTAX_KIND(name, family) +1
#include "platform/syntax/syntax_kind.def"
#undef KELVO_SYNTAX_KIND
    ;

// The family column of syntax_kind.def.
enum class KindFamily : std::uint8_t { None, Type, Pattern, Expr, Item };
KindFamily kind_family(SyntaxKind k);

// Kind families, for consumers that ask "is this a type", "an expression", ...
inline bool is_type(SyntaxKind k) { return kind_family(k) == KindFamily::Type; }
inline bool is_pattern(SyntaxKind k) { return kind_family(k) == KindFamily::Pattern; }
// The kinds that stand as items (also as statements of a block).
inline bool is_item(SyntaxKind k) { return kind_family(k) == KindFamily::Item; }

}  // namespace kelvo::syntax
