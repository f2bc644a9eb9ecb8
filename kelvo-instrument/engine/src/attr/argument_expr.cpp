#include "src/attr/argument_expr.hpp"

#include <algorithm>
#include <vector>

namespace kelvo {
namespace {

using syntax::NodeId;
using syntax::SyntaxKind;

// Expressions that bind looser than an operator around them may.
bool compound(SyntaxKind k) {
  switch (k) {
    case SyntaxKind::BinExpr:
    case SyntaxKind::RangeExpr:
    case SyntaxKind::CastExpr:
    case SyntaxKind::RefExpr:
    case SyntaxKind::PrefixExpr:
    case SyntaxKind::ClosureExpr:
    case SyntaxKind::ReturnExpr:
    case SyntaxKind::BreakExpr:
    case SyntaxKind::YieldExpr:
    case SyntaxKind::BecomeExpr:
    case SyntaxKind::YeetExpr:
    case SyntaxKind::LetExpr:
      return true;
    default:
      return false;
  }
}

// Expressions whose operand outside any group (the receiver of a postfix one) takes its
// meaning from precedence.
bool operator_expr(SyntaxKind k) {
  switch (k) {
    case SyntaxKind::CallExpr:
    case SyntaxKind::MethodCallExpr:
    case SyntaxKind::FieldExpr:
    case SyntaxKind::IndexExpr:
    case SyntaxKind::AwaitExpr:
    case SyntaxKind::TryExpr:
    case SyntaxKind::CastExpr:
    case SyntaxKind::RefExpr:
    case SyntaxKind::PrefixExpr:
    case SyntaxKind::BinExpr:
    case SyntaxKind::RangeExpr:
      return true;
    default:
      return false;
  }
}

// The opening tokens of the invisible groups of `e` that are operands holding a compound
// expression, in source order: those outside any other group, or with `nested` all of them.
std::vector<std::uint32_t> operand_groups(const syntax::SyntaxTree& tree, NodeId e, bool nested) {
  const TokenStream& ts = tree.stream();
  std::vector<std::uint32_t> invisible;
  for (std::size_t i = tree[e].first_token; i < tree[e].token_end; i = nested ? i + 1 : ts.tree_end(i))
    if (ts[i].is_open(Delim::None)) invisible.push_back(static_cast<std::uint32_t>(i));
  std::vector<std::uint32_t> groups;
  if (invisible.empty()) return groups;
  for (std::uint32_t n = tree.subtree_begin(e); n < e.index; ++n) {
    const syntax::NodeRecord& r = tree[NodeId{n}];
    if (r.kind != SyntaxKind::GroupExpr) continue;
    bool listed = false;
    for (std::uint32_t t : invisible) listed = listed || t == r.first_token;
    if (!listed) continue;
    std::uint32_t parent = n + 1;  // the first node after it whose subtree holds it
    while (tree.subtree_begin(NodeId{parent}) > n) ++parent;
    std::optional<NodeId> inner = tree.first_child(NodeId{n}, [](SyntaxKind) { return true; });
    if (operator_expr(tree.kind(NodeId{parent})) && inner && compound(tree.kind(*inner)))
      groups.push_back(r.first_token);
  }
  // Postorder meets an inner group before the one holding it.
  std::sort(groups.begin(), groups.end());
  return groups;
}

}  // namespace

TokenStream argument_expr(const syntax::SyntaxTree& tree, NodeId e) {
  // Between the groups made parentheses, whole trees of the input go as references.
  const TokenStream& ts = tree.stream();
  TokenStream out;
  std::size_t pos = tree[e].first_token;
  for (std::uint32_t open : operand_groups(tree, e, false)) {
    const std::size_t close = ts.tree_end(open) - 1;
    out.append_range(ts, pos, open);
    out.open(Delim::Paren, ts[open].span);
    out.append_range(ts, open + 1, close);
    out.close(ts[close].span);
    pos = close + 1;
  }
  out.append_range(ts, pos, tree[e].token_end);
  return out;
}

TokenStream argument_expr_copy(const syntax::SyntaxTree& tree, NodeId e) {
  // A copied invisible group is a new one, which the compiler drops wherever it stands.
  const TokenStream& ts = tree.stream();
  const std::vector<std::uint32_t> groups = operand_groups(tree, e, true);
  std::vector<std::size_t> closes;  // those of the groups made parentheses
  for (std::uint32_t open : groups) closes.push_back(ts.tree_end(open) - 1);
  std::sort(closes.begin(), closes.end());
  TokenStream out;
  out.reserve(tree[e].token_end - tree[e].first_token);  // a token for each
  std::size_t g = 0, c = 0;
  for (std::size_t i = tree[e].first_token; i < tree[e].token_end; ++i) {
    if (g < groups.size() && groups[g] == i) {
      out.open(Delim::Paren, ts[i].span);
      ++g;
    } else if (c < closes.size() && closes[c] == i) {
      out.close(ts[i].span);
      ++c;
    } else {
      out.push(ts[i]);
    }
  }
  return out;
}

}  // namespace kelvo
