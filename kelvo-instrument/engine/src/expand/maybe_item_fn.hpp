// The annotated function as the generator sees it: attributes, visibility and
// a parsed signature, with the body kept as plain tokens. Read loosely (body
// never examined) on the speculative path, or converted from a completely
// parsed `Fn` node on the precise path.
#pragma once

#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/node.hpp"

namespace kelvo {

// The spans of the body's braces. In the token model a group's span is that of its opening brace.
struct BraceSpans {
  SpanId open = kCallSite;
  SpanId close = kCallSite;
  SpanId group() const { return open; }
};

// Borrowed, read-only parts of a MaybeItemFn; lives no longer than it.
struct MaybeItemFnView {
  const std::vector<syntax::Node>& outer_attributes;  // Attr nodes, `#[...]`
  const std::vector<syntax::Node>& inner_attributes;  // Attr nodes, `#![...]`
  const syntax::Node& visibility;                     // Visibility node, empty when inherited
  const syntax::Node& signature;                      // Signature node
  const BraceSpans& brace;
  const TokenStream& body;                            // the body's contents, braces excluded
};

class MaybeItemFn {
 public:
  std::vector<syntax::Node> outer_attributes;
  std::vector<syntax::Node> inner_attributes;
  syntax::Node visibility{syntax::SyntaxKind::Visibility};
  syntax::Node signature{syntax::SyntaxKind::Signature};
  BraceSpans brace;
  TokenStream body;

  // The loose read of a whole item stream: attributes, visibility, signature, inner attributes
  // before the brace, then a brace group taken unexamined; nothing may follow it.
  static Result<MaybeItemFn> parse(const TokenStream& item);
  // From a completely parsed `Fn` node with a body: attributes split by style (the body's inner
  // attributes become inner_attributes), the statements printed back as the body.
  static MaybeItemFn from_fn(syntax::Node fn);

  MaybeItemFnView as_ref() const {
    return MaybeItemFnView{outer_attributes, inner_attributes, visibility, signature, brace, body};
  }
};

}  // namespace kelvo
