// The annotated function as the generator sees it: a parsed signature, and the
// parts it writes out unchanged as tokens (references, from the call's input):
// attributes, visibility, the signature as written and the body. Read loosely (body
// never examined) on the speculative path, or converted from a completely
// parsed `Fn` node on the precise path.
#pragma once

#include <vector>

#include "platform/lex/error.hpp"
#include "platform/lex/token.hpp"
#include "platform/syntax/node.hpp"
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
  const TokenStream& outer_attributes;   // `#[...]`
  const TokenStream& inner_attributes;   // `#![...]`
  const TokenStream& visibility;         // empty when inherited
  const syntax::Node& signature;         // Signature node
  const TokenStream& written_signature;  // the signature's tokens but a `where` without predicates
  const BraceSpans& brace;
  const TokenStream& body;               // the body's contents, braces excluded
};

class MaybeItemFn {
 public:
  TokenStream outer_attributes;
  TokenStream inner_attributes;
  TokenStream visibility;
  syntax::Node signature{syntax::SyntaxKind::Signature};
  TokenStream written_signature;
  BraceSpans brace;
  TokenStream body;

  // The loose read of a whole item stream: attributes, visibility, signature, inner attributes
  // before the brace, then a brace group taken unexamined; nothing may follow it.
  static Result<MaybeItemFn> parse(const TokenStream& item);
  // From a completely parsed `Fn` node with a body: attributes split by style (the body's inner
  // attributes become inner_attributes), the statements printed back as the body.
  static MaybeItemFn from_fn(const syntax::FnView& fn);

  MaybeItemFnView as_ref() const {
    return MaybeItemFnView{outer_attributes, inner_attributes, visibility, signature, written_signature, brace, body};
  }
};

}  // namespace kelvo
