#include "platform/syntax/walker.hpp"

#include <cstddef>
#include <utility>

#include "platform/syntax/parser.hpp"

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

std::vector<TokenEdit> descend(const SyntaxTree& tree, NodeId root, bool hook_root, Rewriter& rewriter);

// A replacement the descent enters: parsed as a type, its root's hook already run. Tokens
// that do not parse as one type stay as they are.
TokenStream walked_again(TokenStream replacement, Rewriter& rewriter) {
  ParseState state;
  Cursor cur(replacement, state);
  Result<NodeId> ty = parse_type(cur);
  if (!ty || !cur.eof()) return replacement;
  const SyntaxTree tree = std::move(state.tree).finish();
  const std::vector<TokenEdit> edits = descend(tree, *ty, false, rewriter);
  TokenStream out;
  tree.print(*ty, out, edits);
  return out;
}

// The walk itself, over an explicit stack: the input's depth never reaches the call stack.
// Only a hook's replacement, walked again, nests a call.
std::vector<TokenEdit> descend(const SyntaxTree& tree, NodeId root, bool hook_root, Rewriter& rewriter) {
  const TokenStream& ts = tree.stream();
  std::vector<TokenEdit> edits;
  std::vector<NodeId> todo;
  // Last child first, so that the first is walked first.
  auto push_children = [&](NodeId n) { tree.each_child_backward(n, [&](NodeId c) { todo.push_back(c); }); };
  if (hook_root)
    todo.push_back(root);
  else
    push_children(root);
  while (!todo.empty()) {
    const NodeId n = todo.back();
    todo.pop_back();
    switch (role_of(tree.kind(n))) {
      case Role::Opaque:
        break;
      case Role::IdentHolder:
        for (std::uint32_t i : tree.direct_tokens(n)) {
          if (!ts[i].is_ident()) continue;
          if (std::optional<Token> t = rewriter.visit_ident(ts[i])) {
            TokenEdit e{i, i + 1, {}};
            e.replacement.push(*t);
            edits.push_back(std::move(e));
          }
        }
        push_children(n);
        break;
      case Role::Type: {
        std::optional<TokenStream> replacement;
        const Walk walk = rewriter.visit_type(view(tree, n), replacement);
        if (replacement) {
          const NodeRecord& r = tree[n];
          if (walk == Walk::Continue) replacement = walked_again(std::move(*replacement), rewriter);
          edits.push_back({r.first_token, r.token_end, std::move(*replacement)});
        } else if (walk == Walk::Continue) {
          push_children(n);
        }
        break;
      }
      case Role::Plain:
        push_children(n);
        break;
    }
  }
  // A holder's identifiers come before its child nodes' edits; everything else is in order. So
  // an insertion sort (stable) moves next to nothing, and compiles to far less than stable_sort.
  for (std::size_t i = 1; i < edits.size(); ++i)
    for (std::size_t j = i; j > 0 && edits[j].begin < edits[j - 1].begin; --j) std::swap(edits[j], edits[j - 1]);
  return edits;
}

}  // namespace

std::vector<TokenEdit> rewrite(NodeView root, Rewriter& rewriter) { return descend(*root.tree, root.id, true, rewriter); }

TokenStream rewritten(NodeView root, Rewriter& rewriter) {
  TokenStream out;
  root.tree->print(root.id, out, rewrite(root, rewriter));
  return out;
}

}  // namespace kelvo::syntax
