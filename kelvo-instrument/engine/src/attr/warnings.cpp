// Unrecognized arguments become compiler warnings: each one a block that
// declares a deprecated constant (whose note carries the message) and uses it,
// every token at the unrecognized token's span.
#include "src/attr/instrument_args.hpp"

#include <string>

namespace kelvo {
namespace {

void warning_block(const Error& warning, TokenStream& out) {
  const SpanId s = warning.span();
  out.punct('#', Spacing::Alone, s);
  out.open(Delim::Bracket, s);
  out.ident("warn", s);
  out.open(Delim::Paren, s);
  out.ident("deprecated", s);
  out.close(s);
  out.close(s);

  out.open(Delim::Brace, s);
  out.punct('#', Spacing::Alone, s);
  out.open(Delim::Bracket, s);
  out.ident("deprecated", s);
  out.open(Delim::Paren, s);
  out.ident("since", s);
  out.punct('=', Spacing::Alone, s);
  out.string_literal("not actually deprecated", s);
  out.punct(',', Spacing::Alone, s);
  out.ident("note", s);
  out.punct('=', Spacing::Alone, s);
  out.string_literal(diagnostic<Diag::UnrecognizedInput>(warning.message()), s);
  out.close(s);
  out.close(s);

  out.ident("const", s);
  out.ident("KELVO_INSTRUMENT_WARNING", s);
  out.punct(':', Spacing::Alone, s);
  out.open(Delim::Paren, s);
  out.close(s);
  out.punct('=', Spacing::Alone, s);
  out.open(Delim::Paren, s);
  out.close(s);
  out.punct(';', Spacing::Alone, s);

  out.ident("let", s);
  out.ident("_", s);
  out.punct('=', Spacing::Alone, s);
  out.ident("KELVO_INSTRUMENT_WARNING", s);
  out.punct(';', Spacing::Alone, s);
  out.close(s);
}

}  // namespace

TokenStream InstrumentArgs::warnings() const {
  TokenStream out;
  out.open(Delim::Brace, kCallSite);
  for (const Error& w : unrecognized_inputs) warning_block(w, out);
  out.close(kCallSite);
  return out;
}

}  // namespace kelvo
