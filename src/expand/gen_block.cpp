/*
 * Builds the new body of an instrumented function by filling quoted templates with the span, the
 * original block and the events for its result. The pieces are made first, then one of eight
 * templates is picked by three choices: plain or future, with or without an error event, with or
 * without a return event. Plain bodies run under a guard, while futures are handed to
 * `Instrument::instrument` together with the span.
 */
#include "src/expand/gen_block.hpp"

#include "src/expand/quote.hpp"
#include "src/expand/span_expr.hpp"

namespace kelvo {
namespace {

// `::kelvo::event!(target: «target», «level», «field»)`, `field` a template such as `error = %e`.
TokenStream event(const TokenStream& target, const Level& level, std::string_view field) {
  TokenStream level_ts = level.tokens();
  TokenStream field_ts = quote(field, kCallSite);
  return quote("::kelvo::event!(target: $target, $level, $field)", kCallSite,
               {{"target", target}, {"level", level_ts}, {"field", field_ts}});
}

}  // namespace

TokenStream gen_block(const TokenStream& block, const syntax::Node& params, bool as_future, InstrumentArgs args,
                      std::string_view name, const syntax::Node* known_self_type) {
  TokenStream span_name;
  if (args.name)
    args.name->to_tokens(span_name);
  else
    span_name.string_literal(name, kCallSite);
  const Level level = args.level();
  const TokenStream level_ts = level.tokens();
  const TokenStream follows_from = follows_from_stmt(args);
  // Renames the field values inside `args`, which is this function's own copy, so the caller's
  // arguments stay as they were.
  const TokenStream span = span_expr(params, args, span_name, level_ts, known_self_type);

  const TokenStream target = args.target();
  TokenStream err_event, ret_event;
  const bool err = args.error_event_args.has_value();
  const bool ret = args.return_event_args.has_value();
  if (err) {
    const EventArgs& e = *args.error_event_args;
    // Errors are shown with `%` unless Debug is asked for, and ERROR is the level handed in for
    // arguments that set none.
    err_event = event(target, e.level(Level(Level::Kind::Error)),
                      e.format_mode == FormatMode::Debug ? "error = ?e" : "error = %e");
  }
  if (ret) {
    const EventArgs& r = *args.return_event_args;
    // The reverse of the error case: `?` unless Display is asked for, and the span's own level is
    // handed in.
    ret_event = event(target, r.level(level), r.format_mode == FormatMode::Display ? "return = %x" : "return = ?x");
  }

  // Generated tokens around the body point at its first token; an empty block has none to point
  // at.
  const SpanId body_span = block.empty() ? kCallSite : block[0].span;
  if (!as_future) {
    // Both variables are declared outside the `if`, so the guard lasts until the body ends and not
    // just to the closing brace. Declared second, it is dropped before the span. The follows-from
    // links are added before the span is entered.
    TokenStream setup = quote(
        "let __kelvo_attr_span; let __kelvo_attr_guard;"
        " if ::kelvo::level_enabled!($level) || ::kelvo::if_log_enabled!($level, { true } else { false }) {"
        "   __kelvo_attr_span = $span; $follows_from __kelvo_attr_guard = __kelvo_attr_span.enter();"
        " }",
        kCallSite, {{"level", level_ts}, {"span", span}, {"follows_from", follows_from}});
    const char* body = nullptr;
    // With no event the block runs in place. Otherwise it runs inside a closure called at once, so
    // that a `return` or `?` in it leaves only the closure and its value still reaches the event.
    if (!err && !ret)
      body = "#[allow(clippy::suspicious_else_formatting)]"
             " { $setup #[warn(clippy::suspicious_else_formatting)] $block }";
    else if (!err)
      body = "$setup #[allow(clippy::redundant_closure_call)] let x = (move || $block)(); $ret_event; x";
    else if (!ret)
      body = "$setup #[allow(clippy::redundant_closure_call)] match (move || $block)() {"
             "   #[allow(clippy::unit_arg)] Ok(x) => Ok(x),"
             "   Err(e) => { $err_event; Err(e) }"
             " }";
    else
      body = "$setup #[allow(clippy::redundant_closure_call)] match (move || $block)() {"
             "   #[allow(clippy::unit_arg)] Ok(x) => { $ret_event; Ok(x) },"
             "   Err(e) => { $err_event; Err(e) }"
             " }";
    return quote(body, body_span,
                 {{"setup", setup}, {"block", block}, {"err_event", err_event}, {"ret_event", ret_event}});
  }

  // Here an inner `async move` block that is awaited does the closure's work of catching early
  // returns.
  const char* future = nullptr;
  if (!err && !ret)
    future = "async move $block";
  else if (!err)
    future = "async move { let x = async move $block.await; $ret_event; x }";
  else if (!ret)
    future = "async move { match async move $block.await {"
             "   #[allow(clippy::unit_arg)] Ok(x) => Ok(x),"
             "   Err(e) => { $err_event; Err(e) }"
             " } }";
  else
    future = "async move { let __match_scrutinee = async move $block.await; match __match_scrutinee {"
             "   #[allow(clippy::unit_arg)] Ok(x) => { $ret_event; Ok(x) },"
             "   Err(e) => { $err_event; Err(e) }"
             " } }";
  // Templates name only the events they need; the others are passed empty.
  TokenStream fut = quote(future, body_span, {{"block", block}, {"err_event", err_event}, {"ret_event", ret_event}});
  // No guard is used, as one held across an `.await` would stay entered while the task is
  // suspended. Either branch awaits the same future, so the body runs under both outcomes.
  return quote(
      "let __kelvo_attr_span = $span; let __kelvo_instrument_future = $future;"
      " if !__kelvo_attr_span.is_disabled() {"
      "   $follows_from ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await"
      " } else { __kelvo_instrument_future.await }",
      kCallSite, {{"span", span}, {"future", fut}, {"follows_from", follows_from}});
}

}  // namespace kelvo
