#include "src/expand/ident_types_renamer.hpp"

#include "platform/syntax/parser.hpp"
#include "platform/syntax/walker.hpp"
#include "src/expand/path_to_string.hpp"

namespace kelvo {
namespace {

using syntax::NodeView;

class RenameWalker : public syntax::Rewriter {
 public:
  explicit RenameWalker(const IdentAndTypesRenamer& r) : r_(r) {}

  std::optional<Token> visit_ident(const Token& ident) override {
    std::optional<Token> renamed;
    // Identifiers alike but for their spans print alike: compared so, no text is made.
    for (const auto& [from, to] : r_.ident_renames)
      if ((renamed ? *renamed : ident).same_but_span(from)) renamed = to;
    return renamed;
  }

  syntax::Walk visit_type(NodeView type, std::optional<TokenStream>& replacement) override {
    NodeView now = type;
    for (const auto& [name, with] : r_.type_renames) {
      auto path_type = now.as<syntax::PathTypeView>();
      auto path = path_type ? path_type->path() : std::nullopt;
      if (path && path_to_string(*path) == name) now = with;
    }
    if (now.tree != type.tree || now.id != type.id) replacement = now.tokens();
    return syntax::Walk::Skip;
  }

 private:
  const IdentAndTypesRenamer& r_;
};

// Whether a rename may apply to `expr` at all: only an identifier like one renamed can be, unless a
// type may be (or a reference hides its tokens). Most field values name no parameter: they are not
// parsed again for nothing.
bool may_rename(const IdentAndTypesRenamer& r, const TokenStream& expr) {
  if (!r.type_renames.empty()) return true;
  const Token* toks = expr.tokens().data();
  for (std::size_t i = 0, n = expr.size(); i < n; ++i) {
    if (toks[i].is_ref()) return true;
    if (!toks[i].is_ident()) continue;
    for (const auto& rename : r.ident_renames)
      if (toks[i].same_but_span(rename.first)) return true;
  }
  return false;
}

}  // namespace

bool IdentAndTypesRenamer::rename(TokenStream& expr) const {
  if (!may_rename(*this, expr)) return false;
  // The attribute keeps a copy of each expression's tokens; the rename reads their syntax again.
  syntax::ParseState state;
  syntax::Cursor cur(expr, state);
  Result<syntax::NodeId> parsed = syntax::parse_expr(cur);
  if (!parsed || !cur.eof()) return false;
  const syntax::SyntaxTree tree = std::move(state.tree).finish();
  RenameWalker walker(*this);
  const syntax::NodeView root = syntax::view(tree, *parsed);
  const std::vector<syntax::TokenEdit> edits = syntax::rewrite(root, walker);
  if (edits.empty()) return false;
  TokenStream out;
  tree.print(root.id, out, edits);
  expr = std::move(out);
  return true;
}

}  // namespace kelvo
