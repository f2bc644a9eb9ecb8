use kelvo::instrument;
pub fn incomplete(a: u8) -> u8 {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "incomplete",);
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: u8 = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        a +
      }
    }
  }
}
fn with_ret() -> u8 {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "with_ret",);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  let x = ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: u8 = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      #![allow(unreachable_code)]
      let x = ;
      x
    }
  });
  ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
  x
}
const fn constant() {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "constant",);
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: () = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        let x = ;
      }
    }
  }
}
async fn in_async() {
  {}
  let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "in_async",);
  let __kelvo_instrument_future = async move {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: () = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      let = 1;
    }
  };
  if !__kelvo_attr_span.is_disabled() {
    ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
  } else {
    __kelvo_instrument_future.await
  }
}
