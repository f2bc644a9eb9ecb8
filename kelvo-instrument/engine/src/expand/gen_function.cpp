#include "src/expand/gen_function.hpp"

#include "src/expand/gen_block.hpp"
#include "src/expand/impl_trait_eraser.hpp"
#include "src/expand/quote.hpp"
#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::Node;
using syntax::SyntaxKind;

// The binding type of the fake return: the declared type with `impl Trait`
// erased. A declared `!` becomes `_` as well: `!` as the type of a binding is
// not stable Rust, while `_` is inferred as `!` from the `return`.
Node fake_return_type(const Node& ty) {
  if (look_through(ty).kind != SyntaxKind::NeverType) return erase_impl_trait(ty);
  Node infer(SyntaxKind::InferType);
  infer.add(Token::ident("_", ty.span()));
  return infer;
}

// `#[allow(...)] if false { let __kelvo_attr_fake_return: «type» = loop {}; return __kelvo_attr_fake_return; }`
// at the return span: it gives the body's final expression the declared type
// as an inference target, and the user's body stays the function's value.
TokenStream fake_return(const Node& signature) {
  TokenStream type;
  SpanId span = kCallSite;
  if (const Node* ret = signature.child(SyntaxKind::RetType); ret && ret->first_node()) {
    span = ret->first_node()->span();
    fake_return_type(*ret->first_node()).print(type);
  } else {
    if (const Node* name = signature.child(SyntaxKind::Name)) span = name->span();
    type.open(Delim::Paren, kCallSite);
    type.close(kCallSite);
  }
  static const Template kFakeReturn(
      "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop,"
      " clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]"
      " if false { let __kelvo_attr_fake_return: $type = loop {}; return __kelvo_attr_fake_return; }");
  return kFakeReturn.expand(span, {{"type", type}});
}

}  // namespace

TokenStream gen_function(const MaybeItemFnView& fn, InstrumentArgs args, std::string_view name,
                         const Node* known_self_type) {
  const TokenStream warnings = args.warnings();

  // Room for the body and, comfortably, the few hundred tokens of instrumentation around it: the output then
  // grows in one allocation, not by repeated doubling and copying of the body.
  constexpr std::size_t kAroundBody = 512;
  TokenStream out;
  out.reserve(fn.body.size() + kAroundBody);
  out.append(fn.outer_attributes);
  out.append(fn.visibility);
  out.append(fn.written_signature);
  out.open(Delim::Brace, fn.brace.open);
  out.append(fn.inner_attributes);
  out.append(warnings);

  static const Template kBlock("{ $fake { $body } }");
  const TokenStream fake = fake_return(fn.signature);
  const Quoted block{kBlock, kCallSite, {{"fake", fake}, {"body", fn.body}}};
  const Node empty_params(SyntaxKind::ParamList);
  const Node* params = fn.signature.child(SyntaxKind::ParamList);
  const bool as_future = fn.signature.word(Kw::Async) != nullptr;
  gen_block_into(out, block, kCallSite, params ? *params : empty_params, as_future, std::move(args), name,
                 known_self_type);
  out.close(fn.brace.close);
  return out;
}

}  // namespace kelvo
