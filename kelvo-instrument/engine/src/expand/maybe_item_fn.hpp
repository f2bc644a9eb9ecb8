// The annotated function as the generator sees it: attributes, visibility and
// a parsed signature, with the body kept as plain tokens. Read loosely (body
// never examined) on the speculative path, or taken from a completely parsed
// `Fn` node on the precise path.
#pragma once

#include <optional>
#include <vector>

#include "platform/lex/error.hpp"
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

// Borrowed, read-only parts of a MaybeItemFn; lives no longer than it.
struct MaybeItemFnView {
  const syntax::SyntaxTree& tree;
  const std::vector<syntax::NodeId>& outer_attributes;  // Attr nodes, `#[...]`
  const std::vector<syntax::NodeId>& inner_attributes;  // Attr nodes, `#![...]`
  syntax::MaybeView<syntax::NodeView> visibility;       // none or empty when inherited
  syntax::SignatureView signature;
  const BraceSpans& brace;
  const TokenStream& body;                              // the body's contents, braces excluded
};

class MaybeItemFn {
 public:
  // The nodes below are this tree's; it is over the item's stream, which outlives it.
  syntax::SyntaxTree tree;
  std::vector<syntax::NodeId> outer_attributes;
  std::vector<syntax::NodeId> inner_attributes;
  std::optional<syntax::NodeId> visibility;
  syntax::NodeId signature;
  BraceSpans brace;
  TokenStream body;

  // The loose read of a whole item stream: attributes, visibility, signature, inner attributes
  // before the brace, then a brace group taken unexamined; nothing may follow it.
  static Result<MaybeItemFn> parse(const TokenStream& item);
  // From a completely parsed `Fn` node with a signature and a body: attributes split by style
  // (the body's inner attributes become inner_attributes), the statements printed back as the body.
  static MaybeItemFn from_fn(const syntax::FnView& fn);

  MaybeItemFnView as_ref() const {
    syntax::MaybeView<syntax::NodeView> vis;
    if (visibility) vis = syntax::view(tree, *visibility);
    return MaybeItemFnView{tree,  outer_attributes, inner_attributes, vis, syntax::SignatureView{{&tree, signature}},
                           brace, body};
  }
};

}  // namespace kelvo
