/*
 * Answers false to every keyword query, whatever the text.
 */
#include "platform/syntax/parser.hpp"

namespace kelvo::syntax {

bool is_keyword(std::string_view) { return false; }

}  // namespace kelvo::syntax
