// The in-place walker: a descent over a syntax tree that calls a type hook on
// every type node and an identifier hook on every identifier it reaches.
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

#include "platform/lex/token.hpp"
#include "platform/syntax/node.hpp"

namespace kelvo::syntax {

// What the descent does below a type once its hook has run.
enum class Walk { Continue, Skip };

class Walker {
 public:
  virtual ~Walker() = default;
  // Called on every type node reached. The hook may replace `type` in place;
  // Continue descends into the node as it is after the hook, Skip does not.
  virtual Walk visit_type(Node& type) {
    (void)type;
    return Walk::Continue;
  }
  // Called on every identifier token reached; the hook may replace it in place.
  virtual void visit_ident(Token& ident) { (void)ident; }
};

// Walks `root` and everything it reaches below it; a type root gets the type hook too.
void walk(Node& root, Walker& walker);

}  // namespace kelvo::syntax
