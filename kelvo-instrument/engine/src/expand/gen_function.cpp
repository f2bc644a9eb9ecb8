#include "src/expand/gen_function.hpp"

#include "src/expand/gen_block.hpp"
#include "src/expand/impl_trait_eraser.hpp"
#include "src/expand/quote.hpp"
#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::NodeView;
using syntax::SyntaxKind;

// The binding type of the fake return: the declared type with `impl Trait`
// erased. A declared `!` becomes `_` as well: `!` as the type of a binding is
// not stable Rust, while `_` is inferred as `!` from the `return`.
TokenStream fake_return_type(const NodeView& ty) {
  if (look_through(ty).kind() != SyntaxKind::NeverType) return erase_impl_trait(ty);
  TokenStream infer;
  infer.ident("_", ty.span());
  return infer;
}

// The fake return's type and the span it stands at: the declared type, or `()` at the name.
TokenStream fake_return_type(const syntax::SignatureView& signature, SpanId& span) {
  syntax::MaybeView<syntax::RetTypeView> ret = signature.ret_type();
  syntax::MaybeView<NodeView> declared = ret ? ret->first_child() : std::nullopt;
  if (declared) {
    span = declared->span();
    return fake_return_type(*declared);
  }
  span = kCallSite;
  if (auto name = signature.name()) span = name->span();
  TokenStream unit;
  unit.open(Delim::Paren, kCallSite);
  unit.close(kCallSite);
  return unit;
}

// `#[allow(...)] if false { let __kelvo_attr_fake_return: «type» = loop {}; return __kelvo_attr_fake_return; }`
// at the return span: it gives the body's final expression the declared type
// as an inference target, and the user's body stays the function's value.
const Template& fake_return() {
  static const Template kFakeReturn(
      "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop,"
      " clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]"
      " if false { let __kelvo_attr_fake_return: $type = loop {}; return __kelvo_attr_fake_return; }");
  return kFakeReturn;
}

// Drops a `where` without predicates: it prints nothing.
std::vector<syntax::TokenEdit> empty_where_dropped(const syntax::SignatureView& signature) {
  std::vector<syntax::TokenEdit> dropped;
  if (auto where = signature.where_clause(); where && where->predicates().empty())
    dropped.push_back({where->record().first_token, where->record().token_end, {}});
  return dropped;
}

}  // namespace

TokenStream gen_function(const MaybeItemFnView& fn, InstrumentArgs args, std::string_view name,
                         const syntax::MaybeView<NodeView>& known_self_type) {
  const TokenStream warnings = args.warnings();

  // Room for the body (a reference per token tree, from the call's input) and, comfortably, the few hundred
  // tokens of instrumentation around it: the output then grows in one allocation, not by repeated doubling
  // and copying of the body.
  constexpr std::size_t kAroundBody = 512;
  TokenStream out;
  out.reserve(fn.tree.stream().trees_in(fn.body.begin, fn.body.end) + kAroundBody);
  print_with_body(fn, empty_where_dropped(fn.signature), fn.brace, out, [&](TokenStream& body_out) {
    body_out.append(warnings);
    static const Template kBlock("{ $fake { $body } }");
    SpanId fake_span = kCallSite;
    const TokenStream fake_type = fake_return_type(fn.signature, fake_span);
    const Quoted fake{fake_return(), fake_span, {{"type", fake_type}}};
    const Splice body(fn.tree.stream(), fn.body.begin, fn.body.end);
    const Quoted block{kBlock, kCallSite, {{"fake", fake}, {"body", body}}};
    gen_block_into(body_out, block, kCallSite, fn.signature.param_list(), fn.signature.is_async(), std::move(args),
                   name, known_self_type);
  });
  return out;
}

}  // namespace kelvo
