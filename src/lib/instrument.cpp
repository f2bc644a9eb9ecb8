#include "src/lib/instrument.hpp"

#include "platform/lex/compile_error.hpp"

namespace kelvo {

// Until the argument parser and the generators are in place the macro
// answers with an error that says so, never with half-made output.
TokenStream instrument(TokenStream, TokenStream) {
  return to_compile_error(Error("#[instrument] is not built yet", kCallSite));
}

}  // namespace kelvo
