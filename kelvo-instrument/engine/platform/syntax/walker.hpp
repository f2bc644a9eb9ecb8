// The rewriter: a descent over a subtree of the flat syntax tree that calls a type
// hook on every type node and an identifier hook on every identifier it reaches,
// and records what the hooks put in their place as token edits; the tree itself
// is never changed.
//
// Reach: every node below the root except macro token bodies (TokenTree) and
// attributes, which are never entered. Identifiers are the identifier tokens
// of Name, NameRef and Lifetime nodes: path segments (`self`, `Self`, `super`,
// `crate` included), field and method names, struct literal field names,
// names bound by patterns (closure parameters, `let`), labels and lifetimes.
// Keywords that are part of a construct (`as`, `let`, `fn`, `mut`, ...) and
// `true`/`false` are not identifiers here. Types are every node of a type kind
// (see is_type): cast targets, turbofish arguments, qualified selves, closure
// parameter and return types, `let` types, and the types nested in types.
#pragma once

#include <optional>
#include <vector>

#include "platform/lex/token.hpp"
#include "platform/syntax/tree.hpp"
#include "platform/syntax/views.hpp"

namespace kelvo::syntax {

// What the descent does below a type once its hook has run.
enum class Walk { Continue, Skip };

class Rewriter {
 public:
  virtual ~Rewriter() = default;
  // Called on every type node reached. The hook may set `replacement` to the tokens of a
  // type that takes the node's place. Continue descends into the type as it is after the
  // hook (a replacement is parsed as a type and walked in its turn); Skip does not.
  virtual Walk visit_type(NodeView type, std::optional<TokenStream>& replacement) {
    (void)type;
    (void)replacement;
    return Walk::Continue;
  }
  // Called on every identifier token reached; a token returned takes its place.
  virtual std::optional<Token> visit_ident(const Token& ident) {
    (void)ident;
    return std::nullopt;
  }
};

// The edits the hooks ask for over `root` and everything the descent reaches below it (a
// type root gets the type hook too), sorted by position as SyntaxTree::print wants them.
std::vector<TokenEdit> rewrite(NodeView root, Rewriter& rewriter);

// The tokens of `root` with those edits applied.
TokenStream rewritten(NodeView root, Rewriter& rewriter);

}  // namespace kelvo::syntax
