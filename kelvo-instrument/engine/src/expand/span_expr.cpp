/*
 * Turns a parameter list and the parsed attribute arguments into the tokens of a span call. The
 * parameters are first flattened into one record per bound name, and that list then serves three
 * steps in turn: checking the `skip` names, writing the parameter fields, and renaming inside the
 * user's field values. User fields follow the parameter fields, and the result is spliced into one
 * template with the target, parent, level and name. The follows-from loop is built separately and
 * shares only the arguments.
 */
#include "src/expand/span_expr.hpp"

#include <optional>
#include <string>
#include <vector>

#include "platform/lex/render.hpp"
#include "src/expand/ident_types_renamer.hpp"
#include "src/expand/param_names.hpp"
#include "src/expand/quote.hpp"
#include "src/expand/record_type.hpp"
#include "src/expand/syntax_parts.hpp"

namespace kelvo {
namespace {

using syntax::NodeView;
using syntax::SyntaxKind;

// One parameter binding as the span shows it: `shown` is the field name (and
// the name `skip` and `fields` refer to), `bound` the variable recorded.
// A parameter under `#[cfg]` or `#[cfg_attr]` may be gone once the compiler
// has evaluated them: it is left out of the fields as a skipped one is.
struct RecordedParam {
  Token shown;
  Token bound;
  RecordType recording;
  // Such a parameter stays in the list, so `skip` can still name it and field values are still
  // renamed to it.
  bool cfg_gated;
};

// One parameter can give several records, as `(a, b)` does, or none, as `_` does; the order is
// that of the declaration.
std::vector<RecordedParam> recorded_params(const syntax::MaybeView<syntax::ParamListView>& params,
                                           const syntax::MaybeView<NodeView>& known_self_type) {
  std::vector<RecordedParam> out;
  if (!params) return out;
  for (const NodeView& param : params->children()) {
    std::vector<RecordedName> names;
    if (param.kind() == SyntaxKind::SelfParam) {
      // `self` is debugged whatever type is written for it, and its token takes the span of the
      // whole parameter.
      names.push_back({Token::ident("self", param.span()), RecordType::Debug});
    } else if (TypedParam p = typed_param(param); p.pattern) {
      names = param_names(*p.pattern, parse_from_ty(*p.type));
    }
    const bool gated = !names.empty() && cfg_gated(param);
    for (auto& n : names) {
      // With a known self type the function's `_self` stands for the receiver: users write `self`,
      // while the variable recorded is still `_self`.
      bool renamed = known_self_type && render_token(n.ident) == "_self";
      // Made before n.ident is moved into the record below, since it needs that token's span or a
      // copy of it.
      Token shown = renamed ? Token::ident("self", n.ident.span) : n.ident;
      out.push_back({std::move(shown), std::move(n.ident), n.kind, gated});
    }
  }
  return out;
}

// A user field named `x` (or `x.….x`) replaces the parameter field `x`.
bool overridden(const Token& shown, const std::optional<Fields>& fields) {
  if (!fields) return false;
  std::string text = render_token(shown);
  for (const Field& f : fields->entries) {
    // A name of another kind, such as `{ "x" }`, replaces nothing; the empty test also keeps
    // front() and back() valid.
    if (f.name.kind() != FieldName::Kind::Dotted || f.name.idents().empty()) continue;
    const auto& idents = f.name.idents();
    if (render_token(idents.front()) == text && render_token(idents.back()) == text) return true;
  }
  return false;
}

}  // namespace

TokenStream span_expr(const syntax::MaybeView<syntax::ParamListView>& params, InstrumentArgs& args,
                      const TokenStream& span_name, const TokenStream& level,
                      const syntax::MaybeView<NodeView>& known_self_type) {
  // Collected in full even under `skip_all`, because the skip check and the renames below need the
  // left-out parameters too.
  std::vector<RecordedParam> recorded = recorded_params(params, known_self_type);

  for (const Token& skipped : args.skip_names.names()) {
    std::string text = render_token(skipped);
    bool found = false;
    for (const auto& p : recorded) found = found || render_token(p.shown) == text;
    // The error replaces the whole span expression and stops at the first unmatched name in
    // written order, before any field value is renamed.
    if (!found) return quote("compile_error!(\"attempting to skip non-existent parameter\")", skipped.span);
  }

  // Room for the fields at once: a parameter's takes at most 16 tokens, and so, usually, does a written one.
  constexpr std::size_t kFieldTokens = 16;
  TokenStream fields;
  fields.reserve(kFieldTokens * (recorded.size() + (args.fields ? args.fields->entries.size() : 0)));
  for (const auto& p : recorded) {
    if (p.cfg_gated || args.skip_all || args.skip_names.contains(p.shown) || overridden(p.shown, args.fields))
      continue;
    // The debug form sets the bound of 16: two names, `=`, three `::` of two tokens each, `kelvo`,
    // `field`, `debug`, `(`, `&`, `)` and `,`. Both forms end in a comma, so user fields can
    // follow directly.
    static const Template kValue("$shown = $bound,"), kDebug("$shown = ::kelvo::field::debug(&$bound),");
    const Template& field = p.recording == RecordType::Value ? kValue : kDebug;
    field.expand_into(fields, kCallSite, {{"shown", p.shown}, {"bound", p.bound}});
  }

  if (args.fields) {
    IdentAndTypesRenamer renamer;
    // Pairs run from the shown name to the bound one, so `self` in a value becomes `_self` where
    // the two differ; otherwise the name stays and takes the parameter's span.
    for (const auto& p : recorded) renamer.ident_renames.emplace_back(p.shown, p.bound);
    if (known_self_type) renamer.type_renames.emplace_back("Self", *known_self_type);
    // The written tokens are moved into the value only when rename reports a change; otherwise the
    // value stays as it was parsed.
    for (Field& f : args.fields->entries)
      if (f.value && renamer.rename(f.written)) f.value = std::move(f.written);
    args.fields->to_tokens(fields);
  }

  TokenStream target = args.target();
  // Stays empty without a `parent` argument, so its hole adds nothing; the comma after the parent
  // belongs to kParent for that reason.
  TokenStream parent;
  if (args.parent) {
    static const Template kParent("parent: $expr,");
    parent = kParent.expand(kCallSite, {{"expr", *args.parent}});
  }
  static const Template kSpan("::kelvo::span!(target: $target, $parent $level, $name, $fields)");
  return kSpan.expand(kCallSite, {{"target", target},
                                  {"parent", parent},
                                  {"level", level},
                                  {"name", span_name},
                                  {"fields", fields}});
}

TokenStream follows_from_stmt(const InstrumentArgs& args) {
  if (!args.follows_from) return {};
  // The loop's own tokens carry kCallSite, while the spliced expression keeps its spans.
  static const Template kFollowsFrom("for cause in $cause { __kelvo_attr_span.follows_from(cause); }");
  return kFollowsFrom.expand(kCallSite, {{"cause", *args.follows_from}});
}

}  // namespace kelvo
