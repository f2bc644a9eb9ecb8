/*
 * Fills message texts in one pass from the left: inserted arguments are not scanned again, and a
 * `{}` left without an argument stays.
 */
#include "platform/lex/diagnostics.hpp"

namespace kelvo {

std::string fill_diagnostic(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  const std::string_view* arg = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace kelvo
