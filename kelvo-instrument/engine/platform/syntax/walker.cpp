#include "platform/syntax/walker.hpp"

namespace kelvo::syntax {
namespace {

// The one table of the walker: what a node of each kind is to the descent.
enum class Role {
  Plain,        // descend into its child nodes
  Type,         // the type hook, then maybe descend
  IdentHolder,  // its identifier tokens go to the identifier hook
  Opaque,       // never entered: macro token bodies, attributes
};

Role role_of(SyntaxKind k) {
  switch (k) {
    case SyntaxKind::Name: case SyntaxKind::NameRef: case SyntaxKind::Lifetime:
      return Role::IdentHolder;
    case SyntaxKind::TokenTree: case SyntaxKind::Attr:
      return Role::Opaque;
    default:
      return is_type(k) ? Role::Type : Role::Plain;
  }
}

}  // namespace

void walk(Node& root, Walker& walker) {
  Role role = role_of(root.kind);
  if (role == Role::Opaque) return;
  if (role == Role::Type && walker.visit_type(root) == Walk::Skip) return;
  bool idents = role_of(root.kind) == Role::IdentHolder;  // the hook may have changed the kind
  for (Element& c : root.children) {
    if (c.is_node())
      walk(c.node(), walker);
    else if (idents && c.token().is_ident())
      walker.visit_ident(c.token());
  }
}

}  // namespace kelvo::syntax
