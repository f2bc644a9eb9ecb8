/*
 * Fills one token-level model of a function by two routes. The loose route reads the stream front
 * to back with a single cursor, in the order of the grammar, and gives up at the first error. The
 * conversion route moves the parts out of a finished node and prints its statements back into
 * tokens.
 */
#include "src/expand/maybe_item_fn.hpp"

#include "platform/syntax/parser.hpp"

namespace kelvo {
namespace {

using syntax::Node;
using syntax::SyntaxKind;

bool is_inner_attr(const Node& n) { return n.kind == SyntaxKind::Attr && n.punct('!') != nullptr; }

}  // namespace

Result<MaybeItemFn> MaybeItemFn::parse(const TokenStream& item) {
  syntax::ParseState state;
  syntax::Cursor cur(item, state);
  MaybeItemFn f;
  KELVO_TRY(f.outer_attributes, syntax::parse_outer_attrs(cur));
  if (std::optional<Node> vis = syntax::opt_visibility(cur)) f.visibility = std::move(*vis);
  KELVO_TRY(f.signature, syntax::parse_signature(cur));
  KELVO_TRY(f.inner_attributes, syntax::parse_inner_attrs(cur));
  // A body a declarative macro passed on (`$b:block`) is the one brace group inside an invisible group.
  std::size_t open = cur.pos();
  if (cur.at_group(Delim::None) && item[open + 1].is_open(Delim::Brace) &&
      item.tree_end(open + 1) == open + item[open].partner)
    ++open;
  else if (!cur.at_group(Delim::Brace))
    return cur.error("expected curly braces");
  // The body is taken as it is: nothing inside the braces is examined.
  const std::size_t close = open + item[open].partner;
  // `partner` is a distance, not an index: in `fn f() { a(b) }` the brace is token 4 with partner
  // 5, so `close` is 9 and the body is tokens 5 to 8.
  f.brace = BraceSpans{item[open].span, item[close].span};
  f.body.append_range(item, open + 1, close);
  // Only `open` was advanced above, so the cursor still stands on the outer group and steps over
  // an invisible wrapper together with the braces in it.
  cur.bump_tree();
  if (!cur.eof()) return cur.error("unexpected token");
  return f;
}

MaybeItemFn MaybeItemFn::from_fn(Node fn) {
  MaybeItemFn f;
  for (syntax::Element& e : fn.children) {
    if (!e.is_node()) continue;
    Node& n = e.node();
    switch (n.kind) {
      case SyntaxKind::Attr:
        (is_inner_attr(n) ? f.inner_attributes : f.outer_attributes).push_back(std::move(n));
        break;
      case SyntaxKind::Visibility: f.visibility = std::move(n); break;
      case SyntaxKind::Signature: f.signature = std::move(n); break;
      case SyntaxKind::Block: {
        // `{`, the inner attributes, the statements, `}`.
        std::vector<syntax::Element>& inside = n.children;
        if (!inside.empty()) {
          f.brace = BraceSpans{inside.front().token().span, inside.back().token().span};
        }
        // Starting at 1 and stopping one short leaves out the brace tokens; `i + 1 <` also holds
        // for an empty list, where `size() - 1` would wrap.
        for (std::size_t i = 1; i + 1 < inside.size(); ++i) {
          syntax::Element& c = inside[i];
          if (c.is_node() && is_inner_attr(c.node())) {
            f.inner_attributes.push_back(std::move(c.node()));
          } else if (c.is_node()) {
            c.node().print(f.body);
          } else {
            f.body.push(c.token());
          }
        }
        break;
      }
      default: break;
    }
  }
  return f;
}

}  // namespace kelvo
