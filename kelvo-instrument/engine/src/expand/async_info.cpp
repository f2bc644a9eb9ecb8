#include "src/expand/async_info.hpp"

#include <string>

#include "src/expand/path_to_string.hpp"
#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::NodeView;
using syntax::SyntaxKind;

// The first child that is an expression (attributes come before it), seen through invisible groups.
syntax::MaybeView<NodeView> first_expr(const NodeView& n) {
  std::vector<NodeView> exprs = n.children(syntax::KindFamily::Expr);
  if (exprs.empty()) return std::nullopt;
  return look_through(exprs.front());
}

bool is_async_block(const NodeView& e) {
  auto block = e.as<syntax::BlockExprView>();
  return block && block->is_async();
}

// The path text of a call's callee, when the callee is a path expression.
std::optional<std::string> callee_path(const NodeView& e) {
  auto call = e.as<syntax::CallExprView>();
  auto callee = call ? first_expr(*call) : std::nullopt;
  auto path_expr = callee ? callee->as<syntax::PathExprView>() : std::nullopt;
  auto path = path_expr ? path_expr->path() : std::nullopt;
  if (!path) return std::nullopt;
  return path_to_string(*path);
}

// `Box::pin` as the last two whole segments: `std::boxed::Box::pin` but not `MyBox::pin`.
bool is_box_pin(const std::string& path) {
  constexpr std::string_view kSuffix = "::Box::pin";
  return path == kSuffix.substr(2) ||
         (path.size() > kSuffix.size() && path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}

// An `async fn` item: its name, else nothing.
std::optional<std::string> async_fn_name(const NodeView& n) {
  auto fn = n.as<syntax::FnView>();
  auto sig = fn ? fn->signature() : std::nullopt;
  if (!sig || !sig->is_async()) return std::nullopt;
  auto name = sig->name();
  return name ? ident_text(*name) : std::string();
}

// The type of the first `_self: T` (or `&T`, `&mut T`) parameter whose T is a path type.
syntax::MaybeView<NodeView> self_type_of(const syntax::FnView& fn) {
  auto sig = fn.signature();
  auto params = sig ? sig->param_list() : std::nullopt;
  if (!params) return std::nullopt;
  for (const syntax::ParamView& param : params->params()) {
    auto pattern_part = param.pattern();
    auto type_part = param.type();
    if (!pattern_part || !type_part) continue;
    auto pattern = look_through(*pattern_part).as<syntax::IdentPatView>();
    auto name = pattern ? pattern->name() : std::nullopt;
    if (!name || ident_text(*name) != "_self") continue;
    NodeView ty = look_through(*type_part);
    if (auto ref = ty.as<syntax::RefTypeView>()) {  // one level only
      auto referenced = ref->type();
      if (!referenced) continue;
      ty = look_through(*referenced);
    }
    if (ty.kind() == SyntaxKind::PathType) return ty;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AsyncInfo> AsyncInfo::from_fn(const syntax::FnView& fn) {
  auto sig = fn.signature();
  auto body = fn.body();
  if (!sig || !body || sig->is_async()) return std::nullopt;

  // The returned expression: the last expression statement, `;` or not.
  auto stmts = body->expr_stmts();
  if (stmts.empty()) return std::nullopt;
  auto returned = first_expr(stmts.back());
  if (!returned) return std::nullopt;

  AsyncInfo info;
  info.outer_function = fn;
  info.target = stmts.back();
  if (is_async_block(*returned)) {
    info.async_block = returned->as<syntax::BlockExprView>();
    return info;
  }

  auto callee = callee_path(*returned);
  if (!callee || !is_box_pin(*callee)) return std::nullopt;
  auto args = returned->as<syntax::CallExprView>()->args();
  auto first = args ? first_expr(*args) : std::nullopt;
  if (!first) return std::nullopt;
  if (is_async_block(*first)) {
    info.async_block = first->as<syntax::BlockExprView>();
    info.boxing_call = returned->as<syntax::CallExprView>();
    return info;
  }

  auto inner_name = callee_path(*first);
  if (!inner_name) return std::nullopt;
  for (const NodeView& c : body->children()) {
    if (async_fn_name(c) != inner_name) continue;
    info.shape = AsyncShape::InnerFunction;
    info.target = c;
    info.inner_function = c.as<syntax::FnView>();
    info.self_type_path = self_type_of(*info.inner_function);
    return info;
  }
  return std::nullopt;
}

}  // namespace kelvo
