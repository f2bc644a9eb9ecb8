#include "src/expand/async_info.hpp"

#include <string>

#include "src/expand/gen_block.hpp"
#include "src/expand/gen_function.hpp"
#include "src/expand/maybe_item_fn.hpp"
#include "src/expand/path_to_string.hpp"
#include "src/expand/quote.hpp"
#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::Node;
using syntax::SyntaxKind;

// The first child node that is an expression (attributes come before it), seen through invisible groups.
const Node* first_expr(const Node& n) {
  for (const auto& c : n.children)
    if (c.is_node() && syntax::is_expr(c.node().kind)) return &look_through(c.node());
  return nullptr;
}

bool is_async_block(const Node& e) { return e.kind == SyntaxKind::BlockExpr && e.word(Kw::Async); }
bool is_async_fn(const Node& n) {
  const Node* sig = n.kind == SyntaxKind::Fn ? n.child(SyntaxKind::Signature) : nullptr;
  return sig && sig->word(Kw::Async);
}

// The path text of a call's callee, when the callee is a path expression.
std::optional<std::string> callee_path(const Node& e) {
  if (e.kind != SyntaxKind::CallExpr) return std::nullopt;
  const Node* callee = first_expr(e);
  const Node* path = callee && callee->kind == SyntaxKind::PathExpr ? callee->child(SyntaxKind::Path) : nullptr;
  if (!path) return std::nullopt;
  return path_to_string(*path);
}

// `Box::pin` as the last two whole segments: `std::boxed::Box::pin` but not `MyBox::pin`.
bool is_box_pin(const std::string& path) {
  constexpr std::string_view kSuffix = "::Box::pin";
  return path == kSuffix.substr(2) ||
         (path.size() > kSuffix.size() && path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}

std::string fn_name(const Node& fn) {
  const Node* sig = fn.child(SyntaxKind::Signature);
  return ident_text(sig ? sig->child(SyntaxKind::Name) : nullptr);
}

// The type of the first `_self: T` (or `&T`, `&mut T`) parameter whose T is a path type.
std::optional<Node> self_type_of(const Node& fn) {
  const Node* sig = fn.child(SyntaxKind::Signature);
  const Node* params = sig ? sig->child(SyntaxKind::ParamList) : nullptr;
  if (!params) return std::nullopt;
  for (const Node* param : params->children_of(SyntaxKind::Param)) {
    TypedParam p = typed_param(*param);
    if (!p.pattern) continue;
    const Node& pattern = look_through(*p.pattern);
    if (pattern.kind != SyntaxKind::IdentPat || ident_text(pattern.child(SyntaxKind::Name)) != "_self") continue;
    const Node* ty = &look_through(*p.type);
    if (ty->kind == SyntaxKind::RefType) {  // one level only
      ty = referenced_type(*ty);
      if (!ty) continue;
      ty = &look_through(*ty);
    }
    if (ty->kind == SyntaxKind::PathType) return *ty;
  }
  return std::nullopt;
}

// Prints `n`, with the subtree `target` (compared by identity) printed as `replacement`.
void print_replacing(const Node& n, const Node* target, const TokenStream& replacement, TokenStream& out) {
  if (&n == target) {
    out.append(replacement);
    return;
  }
  for (const auto& c : n.children) {
    if (c.is_token())
      out.push(c.token());
    else
      print_replacing(c.node(), target, replacement, out);
  }
}

}  // namespace

std::optional<AsyncInfo> AsyncInfo::from_fn(const Node& fn) {
  const Node* sig = fn.child(SyntaxKind::Signature);
  const Node* body = fn.child(SyntaxKind::Block);
  if (!sig || !body || sig->word(Kw::Async)) return std::nullopt;

  // The returned expression: the last expression statement, `;` or not.
  std::size_t index = body->children.size();
  for (std::size_t i = body->children.size(); i-- > 0;) {
    const auto& c = body->children[i];
    if (c.is_node() && c.node().kind == SyntaxKind::ExprStmt) {
      index = i;
      break;
    }
  }
  if (index == body->children.size()) return std::nullopt;
  const Node* returned = first_expr(body->children[index].node());
  if (!returned) return std::nullopt;

  AsyncInfo info;
  info.outer_function = &fn;
  info.target_index = index;
  if (is_async_block(*returned)) {
    info.async_block = returned;
    return info;
  }

  auto callee = callee_path(*returned);
  if (!callee || !is_box_pin(*callee)) return std::nullopt;
  const Node* args = returned->child(SyntaxKind::ArgList);
  const Node* first = args ? first_expr(*args) : nullptr;
  if (!first) return std::nullopt;
  if (is_async_block(*first)) {
    info.async_block = first;
    info.boxing_call = returned;
    return info;
  }

  auto inner_name = callee_path(*first);
  if (!inner_name) return std::nullopt;
  for (std::size_t i = 0; i < body->children.size(); ++i) {
    const auto& c = body->children[i];
    if (!c.is_node() || !is_async_fn(c.node()) || fn_name(c.node()) != *inner_name) continue;
    info.shape = AsyncShape::InnerFunction;
    info.target_index = i;
    info.inner_function = &c.node();
    info.self_type_path = self_type_of(c.node());
    return info;
  }
  return std::nullopt;
}

TokenStream gen_async(AsyncInfo info, InstrumentArgs args, std::string_view name) {
  const Node& fn = *info.outer_function;
  const Node& sig = *fn.child(SyntaxKind::Signature);
  const Node& body = *fn.child(SyntaxKind::Block);
  const Node& target = body.children[info.target_index].node();

  // The block shapes do none of gen_function's work for the outer function:
  // its signature and other statements stay as written, and no argument
  // warnings are emitted for it.
  TokenStream replacement;
  const Node* replaced = &target;
  if (info.shape == AsyncShape::InnerFunction) {
    MaybeItemFn inner = MaybeItemFn::from_fn(*info.inner_function);
    const Node* self_type = info.self_type_path ? &*info.self_type_path : nullptr;
    replacement = gen_function(inner.as_ref(), std::move(args), name, self_type);
  } else {
    // The async block (only it: a boxing call around it stays as written)
    // becomes `«attrs» async move { «instrumented body» }`.
    const Node& block_expr = *info.async_block;
    TokenStream attrs;
    for (const Node* attr : block_expr.children_of(SyntaxKind::Attr)) attr->print(attrs);
    const Node empty_params(SyntaxKind::ParamList);
    const Node* params = sig.child(SyntaxKind::ParamList);
    const Node* block = block_expr.child(SyntaxKind::Block);
    const TokenStream block_ts = block ? block->tokens() : TokenStream();
    const TokenStream instrumented =
        gen_block(block_ts, params ? *params : empty_params, true, std::move(args), name, nullptr);
    static const Template kAsyncBlock("$attrs async move { $body }");
    replacement = kAsyncBlock.expand(kCallSite, {{"attrs", attrs}, {"body", instrumented}});
    replaced = &block_expr;
  }

  // The function comes out written out, as gen_function writes it: the delimiters of an
  // invisible group around the item (`$i:item`) or the body (`$b:block`) are dropped.
  TokenStream out;
  for (const auto& c : fn.children) {
    if (c.is_token()) {
      const Token& t = c.token();
      if (!((t.is_open() || t.is_close()) && t.delim == Delim::None)) out.push(t);
    } else if (&c.node() != &body) {
      c.node().print(out);
    } else {
      out.open(Delim::Brace, kCallSite);
      for (std::size_t i = 0; i < body.children.size(); ++i) {
        const auto& s = body.children[i];
        if (s.is_token()) continue;  // the braces
        if (i == info.target_index)
          print_replacing(s.node(), replaced, replacement, out);
        else
          s.node().print(out);
      }
      out.close(kCallSite);
    }
  }
  return out;
}

}  // namespace kelvo
