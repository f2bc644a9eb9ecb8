#include "platform/lex/internal_error.hpp"

#include "platform/lex/compile_error.hpp"

namespace kelvo {

TokenStream internal_error(std::string_view what) {
  return to_compile_error(Error(diagnostic<Diag::InternalError>(what), kCallSite));
}

}  // namespace kelvo
