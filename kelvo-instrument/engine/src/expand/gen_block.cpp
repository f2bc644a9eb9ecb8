#include "src/expand/gen_block.hpp"

#include "src/expand/span_expr.hpp"

namespace kelvo {
namespace {

const Template& event_template() {
  static const Template kEvent("::kelvo::event!(target: $target, $level, $field)");
  return kEvent;
}

const Template& error_field(const EventArgs& e) {
  static const Template kDisplay("error = %e"), kDebug("error = ?e");
  return e.format_mode == FormatMode::Debug ? kDebug : kDisplay;
}

const Template& return_field(const EventArgs& r) {
  static const Template kDisplay("return = %x"), kDebug("return = ?x");
  return r.format_mode == FormatMode::Display ? kDisplay : kDebug;
}

// The templates below are indexed [err][ret]: whether the block's error and its return value are recorded.

// The synchronous body: the setup enters the span, then the block runs (in a closure when its result is recorded).
// The closure is called through `unwrap_or_else`, whose `FnOnce` bound lets the block return a reborrow of what
// it captured (`&mut self.n`), as the function itself could; called directly, the closure would be `FnMut`.
const Template& sync_body(bool err, bool ret) {
  static const Template kForms[2][2] = {
      {Template("#[allow(clippy::suspicious_else_formatting)]"
                " { $setup #[warn(clippy::suspicious_else_formatting)] $block }"),
       Template("$setup #[allow(clippy::redundant_closure_call)]"
                " let x = ::core::option::Option::None.unwrap_or_else(move || $block); $ret_event; x")},
      {Template("$setup #[allow(clippy::redundant_closure_call)]"
                " match ::core::option::Option::None.unwrap_or_else(move || $block) {"
                "   #[allow(clippy::unit_arg)] Ok(x) => Ok(x),"
                "   Err(e) => { $err_event; Err(e) }"
                " }"),
       Template("$setup #[allow(clippy::redundant_closure_call)]"
                " match ::core::option::Option::None.unwrap_or_else(move || $block) {"
                "   #[allow(clippy::unit_arg)] Ok(x) => { $ret_event; Ok(x) },"
                "   Err(e) => { $err_event; Err(e) }"
                " }")}};
  return kForms[err][ret];
}

// The future that runs the block and records its result.
const Template& future_body(bool err, bool ret) {
  static const Template kForms[2][2] = {
      {Template("async move $block"),
       Template("async move { let x = async move $block.await; $ret_event; x }")},
      {Template("async move { match async move $block.await {"
                "   #[allow(clippy::unit_arg)] Ok(x) => Ok(x),"
                "   Err(e) => { $err_event; Err(e) }"
                " } }"),
       Template("async move { let __match_scrutinee = async move $block.await; match __match_scrutinee {"
                "   #[allow(clippy::unit_arg)] Ok(x) => { $ret_event; Ok(x) },"
                "   Err(e) => { $err_event; Err(e) }"
                " } }")}};
  return kForms[err][ret];
}

}  // namespace

void gen_block_into(TokenStream& out, const Splice& block, SpanId block_span,
                    const syntax::MaybeView<syntax::ParamListView>& params, bool as_future, InstrumentArgs args,
                    std::string_view name, const syntax::MaybeView<syntax::NodeView>& known_self_type) {
  TokenStream span_name;
  if (args.name)
    args.name->to_tokens(span_name);
  else
    span_name.string_literal(name, kCallSite);
  const TokenStream level_ts = args.level().tokens();
  const TokenStream follows_from = follows_from_stmt(args);
  const TokenStream span = span_expr(params, args, span_name, level_ts, known_self_type);

  // `::kelvo::event!(target: «target», «level», «field»)`, `field` such as `error = %e`, expanded in place. The
  // field names the binding the body template made at `block_span`, and must have its span to resolve to it:
  // the block may come from elsewhere than the attribute (a `macro_rules` fragment).
  const TokenStream target = args.target();
  const bool err = args.error_event_args.has_value();
  const bool ret = args.return_event_args.has_value();
  const EventArgs no_event;
  const EventArgs& err_args = err ? *args.error_event_args : no_event;
  const EventArgs& ret_args = ret ? *args.return_event_args : no_event;
  const TokenStream err_level = err ? err_args.level(Level(Level::Kind::Error)).tokens() : TokenStream();
  const TokenStream ret_own_level = ret_args.level_arg ? ret_args.level_arg->tokens() : TokenStream();
  const Quoted err_field{error_field(err_args), block_span, {}};
  const Quoted ret_field{return_field(ret_args), block_span, {}};
  const Quoted err_quoted{event_template(), kCallSite, {{"target", target}, {"level", err_level}, {"field", err_field}}};
  const Quoted ret_quoted{
      event_template(), kCallSite,
      {{"target", target}, {"level", ret_args.level_arg ? ret_own_level : level_ts}, {"field", ret_field}}};
  const TokenStream none;
  const Splice err_event = err ? Splice(err_quoted) : Splice(none);
  const Splice ret_event = ret ? Splice(ret_quoted) : Splice(none);

  if (!as_future) {
    static const Template kSetup(
        "let __kelvo_attr_span; let __kelvo_attr_guard;"
        " if ::kelvo::level_enabled!($level) || ::kelvo::if_log_enabled!($level, { true } else { false }) {"
        "   __kelvo_attr_span = $span; $follows_from __kelvo_attr_guard = __kelvo_attr_span.enter();"
        " }");
    const Quoted setup{kSetup, kCallSite, {{"level", level_ts}, {"span", span}, {"follows_from", follows_from}}};
    sync_body(err, ret).expand_into(
        out, block_span, {{"setup", setup}, {"block", block}, {"err_event", err_event}, {"ret_event", ret_event}});
    return;
  }

  static const Template kInstrumented(
      "let __kelvo_attr_span = $span; let __kelvo_instrument_future = $future;"
      " if !__kelvo_attr_span.is_disabled() {"
      "   $follows_from ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await"
      " } else { __kelvo_instrument_future.await }");
  const Quoted future{
      future_body(err, ret), block_span, {{"block", block}, {"err_event", err_event}, {"ret_event", ret_event}}};
  kInstrumented.expand_into(out, kCallSite, {{"span", span}, {"future", future}, {"follows_from", follows_from}});
}

}  // namespace kelvo
