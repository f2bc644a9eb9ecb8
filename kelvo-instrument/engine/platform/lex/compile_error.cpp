/*
 * Turns each diagnostic into a `::core::compile_error! { "message" }` call, with the path and `!`
 * at its start span and the braced message at its end span.
 */
#include "platform/lex/compile_error.hpp"

namespace kelvo {

TokenStream to_compile_error(const Error& error) {
  TokenStream out;
  for (const Diagnostic& d : error.messages()) {
    out.puncts(Op::PathSep, d.start);
    out.ident("core", d.start);
    out.puncts(Op::PathSep, d.start);
    out.ident("compile_error", d.start);
    out.punct('!', Spacing::Alone, d.start);
    out.open(Delim::Brace, d.end);
    out.string_literal(d.message, d.end);
    out.close(d.end);
  }
  return out;
}

}  // namespace kelvo
