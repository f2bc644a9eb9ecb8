// The engine's messages, named: every text lives in diagnostics.def, and a call
// site names its entry, `diagnostic<Diag::ExpectedType>()`, with an argument
// per `{}` of the text, a count the compiler checks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvo {

enum class Diag : unsigned char {
#define KELVO_DIAGNOSTIC(name, arguments, text) name,
#include "platform/lex/diagnostics.def"
#undef KELVO_DIAGNOSTIC
};

struct DiagnosticEntry {
  std::string_view name;
  std::size_t arguments;
  std::string_view text;
};

inline constexpr DiagnosticEntry kDiagnostics[] = {
#define KELVO_DIAGNOSTIC(name, arguments, text) {#name, arguments, text},
#include "platform/lex/diagnostics.def"
#undef KELVO_DIAGNOSTIC
};

// The text with each `{}` replaced by the next argument.
std::string fill_diagnostic(std::string_view text, std::initializer_list<std::string_view> args);

template <Diag D, class... Args>
auto diagnostic(const Args&... args) {
  constexpr const DiagnosticEntry& entry = kDiagnostics[static_cast<std::size_t>(D)];
  static_assert(sizeof...(Args) == entry.arguments, "a diagnostic takes an argument per `{}` of its text");
  if constexpr (sizeof...(Args) == 0) {
    return entry.text;
  } else {
    return fill_diagnostic(entry.text, {std::string_view(args)...});
  }
}

}  // namespace kelvo
