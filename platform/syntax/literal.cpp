/*
 * Recognises no literals: both value readers give `nullopt` and both tests give false, whatever
 * the text.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

std::optional<std::string> string_literal_value(std::string_view) { return std::nullopt; }
std::optional<std::uint64_t> integer_literal_value(std::string_view) { return std::nullopt; }
bool is_string_literal(std::string_view) { return false; }
bool is_integer_literal(std::string_view) { return false; }

}  // namespace kelvo::syntax
