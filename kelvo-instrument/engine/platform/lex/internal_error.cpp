#include "platform/lex/internal_error.hpp"

#include <string>

#include "platform/lex/compile_error.hpp"

namespace kelvo {

TokenStream internal_error(std::string_view what) {
  std::string message = "internal error in #[instrument]: ";
  message += what;
  return to_compile_error(Error(std::move(message), kCallSite));
}

}  // namespace kelvo
