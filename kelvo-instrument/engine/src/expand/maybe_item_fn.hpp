// The annotated function as the generator sees it: a view of the one tree its
// item was read into. The attributes, visibility and signature are that tree's
// nodes; the body is a range of the item's tokens, which the generator emits
// as it is. The tree is the complete parse on the precise path, or the loose
// read (its body one raw node) on the speculative path.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/lex/token.hpp"
#include "platform/syntax/tree.hpp"
#include "platform/syntax/views.hpp"

namespace kelvo {

// The spans of the body's braces. In the token model a group's span is that of its opening brace.
struct BraceSpans {
  SpanId open = kCallSite;
  SpanId close = kCallSite;
  SpanId group() const { return open; }
};

// Input tokens [begin, end) of a tree's stream: whole token trees.
struct TokenRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::size_t size() const { return end - begin; }
};

// Borrowed, read-only parts of a MaybeItemFn; lives no longer than it.
struct MaybeItemFnView {
  const syntax::SyntaxTree& tree;
  const std::vector<syntax::NodeId>& outer_attributes;  // Attr nodes, `#[...]`
  const std::vector<syntax::NodeId>& inner_attributes;  // Attr nodes, `#![...]`
  syntax::MaybeView<syntax::NodeView> visibility;       // none or empty when inherited
  syntax::SignatureView signature;
  const BraceSpans& brace;
  TokenRange body;  // the body's contents, braces and inner attributes excluded
};

class MaybeItemFn {
 public:
  // The nodes below are this tree's; it outlives the model.
  const syntax::SyntaxTree* tree = nullptr;
  std::vector<syntax::NodeId> outer_attributes;
  std::vector<syntax::NodeId> inner_attributes;
  std::optional<syntax::NodeId> visibility;
  syntax::NodeId signature;
  BraceSpans brace;
  TokenRange body;

  // From a `Fn` node with a signature and a body, parsed completely or read loosely: attributes
  // split by style (the body's leading inner attributes become inner_attributes), the body the
  // tokens after them inside the braces.
  static MaybeItemFn from_fn(const syntax::FnView& fn);

  MaybeItemFnView as_ref() const {
    syntax::MaybeView<syntax::NodeView> vis;
    if (visibility) vis = syntax::view(*tree, *visibility);
    return MaybeItemFnView{*tree, outer_attributes, inner_attributes, vis, syntax::SignatureView{{tree, signature}},
                           brace, body};
  }
};

// The function `fn` as written with its body replaced: the outer attributes, the visibility
// and the signature (`signature_edits` applied), then braces with the spans `brace` around the
// inner attributes and what `body(out)` writes. The one way the generators print a function.
template <class Body>
void print_with_body(const MaybeItemFnView& fn, const std::vector<syntax::TokenEdit>& signature_edits,
                     const BraceSpans& brace, TokenStream& out, Body&& body) {
  for (syntax::NodeId attr : fn.outer_attributes) fn.tree.print(attr, out);
  if (fn.visibility) fn.tree.print(fn.visibility->id, out);
  fn.tree.print(fn.signature.id, out, signature_edits);
  out.open(Delim::Brace, brace.open);
  for (syntax::NodeId attr : fn.inner_attributes) fn.tree.print(attr, out);
  body(out);
  out.close(brace.close);
}

}  // namespace kelvo
