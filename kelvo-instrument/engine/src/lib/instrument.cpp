#include "src/lib/instrument.hpp"

#include <optional>
#include <string>

#include "platform/lex/compile_error.hpp"
#include "platform/lex/internal_error.hpp"
#include "platform/lex/raw_form.hpp"
#include "platform/lex/render.hpp"
#include "platform/syntax/parser.hpp"
#include "src/attr/instrument_args.hpp"
#include "src/expand/async_info.hpp"
#include "src/expand/gen_async.hpp"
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
  out.string_literal(diagnostic<Diag::ConstFn>(), kCallSite);
  out.close(kCallSite);
  out.punct(';', Spacing::Alone, kCallSite);
  return out;
}

// The item parsed completely, when it is one complete function item that the function model
// holds (a `default fn` is not: it is left to the loose read).
std::optional<syntax::SyntaxTree> precise_tree(const TokenStream& item) {
  Result<syntax::SyntaxTree> tree = syntax::parse_fn_item(item);
  if (!tree) return std::nullopt;
  const syntax::FnView fn{{&*tree, tree->root()}};
  if (!fn.signature() || fn.is_default()) return std::nullopt;
  return std::move(tree).value();
}

// The precise path, over the complete parse: a `const fn` is refused, an async wrapper has its
// future instrumented, any other function goes to the function model.
TokenStream instrument_precise(const syntax::FnView& fn, InstrumentArgs args) {
  const syntax::SignatureView signature = *fn.signature();
  if (signature.is_const()) return const_fn_refusal();
  std::string name = name_text(signature);
  if (std::optional<AsyncInfo> info = AsyncInfo::from_fn(fn)) return gen_async(*info, std::move(args), name);
  const MaybeItemFn model = MaybeItemFn::from_fn(fn);
  return gen_function(model.as_ref(), std::move(args), name, std::nullopt);
}

// The item read loosely, its body one raw node. Never fails: a read error becomes its output.
TokenStream instrument_speculative(const TokenStream& item, InstrumentArgs args) {
  Result<syntax::SyntaxTree> tree = syntax::read_fn_item_loosely(item);
  if (!tree) return to_compile_error(tree.error());
  const MaybeItemFn model = MaybeItemFn::from_fn(syntax::FnView{{&*tree, tree->root()}});
  const MaybeItemFnView fn = model.as_ref();
  return gen_function(fn, std::move(args), name_text(fn.signature), std::nullopt);
}

}  // namespace

TokenStream instrument(const TokenStream& args, const TokenStream& item) {
  return guarded(
      [&] {
        // A raw identifier with no raw form (`r#self`) could reach the answer as a copy (a field's name, a
        // parameter, a rename), which no token carries: the user's error, which the compiler reports too, is
        // reported at the user's token in place of the expansion.
        for (const TokenStream* in : {&args, &item})
          if (Status s = check_raw_forms(*in); !s) return to_compile_error(s.error());
        Result<InstrumentArgs> parsed = InstrumentArgs::parse_stream(args);
        if (!parsed) return to_compile_error(parsed.error());
        // The path is chosen before the parsed arguments are handed on, uncopied, to the one that answers.
        if (std::optional<syntax::SyntaxTree> tree = precise_tree(item))
          return instrument_precise(syntax::FnView{{&*tree, tree->root()}}, std::move(*parsed));
        return instrument_speculative(item, std::move(*parsed));
      },
      internal_error);
}

}  // namespace kelvo
