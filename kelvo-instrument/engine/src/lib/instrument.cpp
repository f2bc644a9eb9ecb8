#include "src/lib/instrument.hpp"

#include <exception>
#include <string>

#include "platform/lex/compile_error.hpp"
#include "platform/lex/raw_form.hpp"
#include "platform/lex/render.hpp"
#include "platform/syntax/parser.hpp"
#include "src/attr/instrument_args.hpp"
#include "src/expand/async_info.hpp"
#include "src/expand/gen_function.hpp"
#include "src/expand/maybe_item_fn.hpp"

namespace kelvo {
namespace {

// The function's identifier as text; a raw identifier keeps its `r#`.
std::string name_text(const syntax::SignatureView& signature) {
  auto name = signature.name();
  return name && !name->empty() ? render_token(signature.tree->stream()[name->record().first_token]) : std::string();
}

// `compile_error!("...");` with call-site spans: a `const fn` cannot hold the instrumentation.
TokenStream const_fn_refusal() {
  TokenStream out;
  out.ident("compile_error", kCallSite);
  out.punct('!', Spacing::Alone, kCallSite);
  out.open(Delim::Paren, kCallSite);
  out.string_literal("the `#[instrument]` attribute may not be used with `const fn`s", kCallSite);
  out.close(kCallSite);
  out.punct(';', Spacing::Alone, kCallSite);
  return out;
}

// The item parsed completely. Fails only when it is not one complete function item, and then before it
// takes `args`: the fallback reads them untouched, with no copy made for it.
Result<TokenStream> instrument_precise(InstrumentArgs& args, const TokenStream& item) {
  KELVO_TRY(syntax::SyntaxTree tree, syntax::parse_fn_item(item));
  const syntax::FnView fn{{&tree, tree.root()}};
  syntax::MaybeView<syntax::SignatureView> signature = fn.signature();
  // A `default fn` has no place in the function model: it is left to the loose read.
  if (!signature || fn.is_default()) return Error("expected `fn`", fn.span());
  if (signature->is_const()) return const_fn_refusal();
  std::string name = name_text(*signature);
  if (std::optional<AsyncInfo> info = AsyncInfo::from_fn(fn)) {
    return gen_async(std::move(*info), std::move(args), name);
  }
  MaybeItemFn model = MaybeItemFn::from_fn(fn);
  return gen_function(model.as_ref(), std::move(args), name, std::nullopt);
}

// The item read loosely, its body left as tokens. Never fails: a parse error becomes its output.
TokenStream instrument_speculative(InstrumentArgs args, const TokenStream& item) {
  Result<MaybeItemFn> model = MaybeItemFn::parse(item);
  if (!model) return to_compile_error(model.error());
  MaybeItemFnView fn = model->as_ref();
  return gen_function(fn, std::move(args), name_text(fn.signature), std::nullopt);
}

TokenStream internal_error(const char* what) {
  return to_compile_error(Error(std::string("internal error in #[instrument]: ") + what, kCallSite));
}

}  // namespace

TokenStream instrument(const TokenStream& args, const TokenStream& item) {
  try {
    // A raw identifier with no raw form (`r#self`) could reach the answer as a copy (a field's name, a
    // parameter, a rename), which no token carries: the user's error, which the compiler reports too, is
    // reported at the user's token in place of the expansion.
    for (const TokenStream* in : {&args, &item})
      if (Status s = check_raw_forms(*in); !s) return to_compile_error(s.error());
    Result<InstrumentArgs> parsed = InstrumentArgs::parse_stream(args);
    if (!parsed) return to_compile_error(parsed.error());
    Result<TokenStream> precise = instrument_precise(*parsed, item);
    if (precise) return std::move(precise).value();
    return instrument_speculative(std::move(*parsed), item);
  } catch (const std::exception& e) {
    try {
      return internal_error(e.what());
    } catch (...) {
      return TokenStream();
    }
  } catch (...) {
    try {
      return internal_error("unknown exception");
    } catch (...) {
      return TokenStream();
    }
  }
}

}  // namespace kelvo
