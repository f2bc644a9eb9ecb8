use kelvo::instrument;
::core::compile_error!{
  "expected only a single `name` argument"
}
::core::compile_error!{
  "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5"
}
::core::compile_error!{
  "tried to skip the same field twice"
}
::core::compile_error!{
  "unknown event formatting mode, expected either `Debug` or `Display`"
}
::core::compile_error!{
  "expected either `skip` or `skip_all` argument"
}
fn skip_missing(a: u8) {
  {}
  #[allow(clippy::suspicious_else_formatting)]
  {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
      true
    } else {
      false
    }) {
      __kelvo_attr_span = compile_error!("attempting to skip non-existent parameter");
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: () = loop {};
        return __kelvo_attr_fake_return;
      }
      {}
    }
  }
}
async fn skip_missing_async() {
  {}
  let __kelvo_attr_span = compile_error!("attempting to skip non-existent parameter");
  let __kelvo_instrument_future = async move {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: () = loop {};
      return __kelvo_attr_fake_return;
    }
    {}
  };
  if !__kelvo_attr_span.is_disabled() {
    ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
  } else {
    __kelvo_instrument_future.await
  }
}
compile_error!("the `#[instrument]` attribute may not be used with `const fn`s");
compile_error!("the `#[instrument]` attribute may not be used with `const fn`s");
::core::compile_error!{
  "expected `fn`"
}
::core::compile_error!{
  "expected curly braces"
}
