/*
 * Applies the renaming pairs to a syntax tree in place: a walker, living only for one call,
 * borrows the pairs and overwrites matching tokens and type nodes as the walk reaches them.
 */
#include "src/expand/ident_types_renamer.hpp"

#include "platform/lex/render.hpp"
#include "platform/syntax/walker.hpp"
#include "src/expand/path_to_string.hpp"

namespace kelvo {
namespace {

using syntax::Node;
using syntax::SyntaxKind;

class RenameWalker : public syntax::Walker {
 public:
  explicit RenameWalker(const IdentAndTypesRenamer& r) : r_(r) {}

  void visit_ident(Token& ident) override {
    for (const auto& [from, to] : r_.ident_renames)
      if (render_token(ident) == render_token(from)) ident = to;
  }

  syntax::Walk visit_type(Node& type) override {
    for (const auto& [name, replacement] : r_.type_renames) {
      // Looked up afresh for each pair, since an earlier replacement may have changed the node's
      // kind and its children.
      const Node* path = type.kind == SyntaxKind::PathType ? type.child(SyntaxKind::Path) : nullptr;
      if (path && path_to_string(*path) == name) type = replacement;
    }
    return syntax::Walk::Skip;
  }

 private:
  const IdentAndTypesRenamer& r_;
};

}  // namespace

void IdentAndTypesRenamer::rename(Node& expr) const {
  RenameWalker walker(*this);
  syntax::walk(expr, walker);
}

}  // namespace kelvo
