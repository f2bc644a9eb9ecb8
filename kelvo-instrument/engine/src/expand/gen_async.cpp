#include "src/expand/gen_async.hpp"

#include <utility>
#include <vector>

#include "src/expand/gen_block.hpp"
#include "src/expand/gen_function.hpp"
#include "src/expand/maybe_item_fn.hpp"
#include "src/expand/quote.hpp"

namespace kelvo {

TokenStream gen_async(const AsyncInfo& info, InstrumentArgs args, std::string_view name) {
  const syntax::FnView& fn = info.outer_function;
  const syntax::SyntaxTree& tree = *fn.tree;
  const TokenStream& ts = tree.stream();

  // The block shapes do none of gen_function's work for the outer function:
  // its signature and other statements stay as written, and no argument
  // warnings are emitted for it.
  TokenStream replacement;
  syntax::NodeView replaced = info.target;
  if (info.shape == AsyncShape::InnerFunction) {
    const MaybeItemFn inner = MaybeItemFn::from_fn(*info.inner_function);
    replacement = gen_function(inner.as_ref(), std::move(args), name, info.self_type_path);
  } else {
    // The async block (only it: a boxing call around it stays as written)
    // becomes `«attrs» async move { «instrumented body» }`.
    const syntax::BlockExprView& block_expr = *info.async_block;
    TokenStream attrs;
    for (const auto& attr : block_expr.attrs()) tree.print(attr.id, attrs);
    TokenRange block;
    if (auto b = block_expr.block()) block = TokenRange{b->record().first_token, b->record().token_end};
    TokenStream instrumented;
    gen_block_into(instrumented, Splice(ts, block.begin, block.end), block.size() ? ts[block.begin].span : kCallSite,
                   fn.signature()->param_list(), true, std::move(args), name, std::nullopt);
    static const Template kAsyncBlock("$attrs async move { $body }");
    replacement = kAsyncBlock.expand(kCallSite, {{"attrs", attrs}, {"body", instrumented}});
    replaced = block_expr;
  }

  // The function comes out as gen_function writes it, around the body as written: the delimiters
  // of an invisible group around the item (`$i:item`) or the body (`$b:block`) are dropped, and
  // the body's braces are the call site's.
  const MaybeItemFn outer = MaybeItemFn::from_fn(fn);
  const syntax::NodeRecord& r = replaced.record();
  std::vector<syntax::TokenEdit> edits;
  edits.push_back({r.first_token, r.token_end, std::move(replacement)});
  TokenStream out;
  print_with_body(outer.as_ref(), {}, BraceSpans{}, out,
                  [&](TokenStream& body) { tree.print_range(outer.body.begin, outer.body.end, body, edits); });
  return out;
}

}  // namespace kelvo
