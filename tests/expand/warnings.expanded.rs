use kelvo::instrument;
use std::future::Future;
use std::pin::Pin;
fn sync(a: u8) -> u8 {
  {
    #[warn(deprecated)]
    {
      #[deprecated(since = "not actually deprecated", note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")]
      const KELVO_INSTRUMENT_WARNING: () = ();
      let _ = KELVO_INSTRUMENT_WARNING;
    }
    #[warn(deprecated)]
    {
      #[deprecated(since = "not actually deprecated", note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")]
      const KELVO_INSTRUMENT_WARNING: () = ();
      let _ = KELVO_INSTRUMENT_WARNING;
    }
  }
  #[allow(clippy::suspicious_else_formatting)]
  {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
      true
    } else {
      false
    }) {
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "sync", a = a,);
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
        a
      }
    }
  }
}
async fn in_async() {
  {
    #[warn(deprecated)]
    {
      #[deprecated(since = "not actually deprecated", note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")]
      const KELVO_INSTRUMENT_WARNING: () = ();
      let _ = KELVO_INSTRUMENT_WARNING;
    }
  }
  let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "in_async",);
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
fn in_a_block_shape() -> Pin<Box<dyn Future<Output = ()>>> {
  Box::pin(async move {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "in_a_block_shape",);
    let __kelvo_instrument_future = async move {};
    if !__kelvo_attr_span.is_disabled() {
      ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
      __kelvo_instrument_future.await
    }
  })
}
fn in_the_inner_function() -> Pin<Box<dyn Future<Output = ()>>> {
  async fn inner() {
    {
      #[warn(deprecated)]
      {
        #[deprecated(since = "not actually deprecated", note = "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`")]
        const KELVO_INSTRUMENT_WARNING: () = ();
        let _ = KELVO_INSTRUMENT_WARNING;
      }
    }
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "in_the_inner_function",);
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
  Box::pin(inner())
}
pub fn run() {
  assert_eq!(sync(1), 1);
  crate::executor::block_on(in_async());
  crate::executor::block_on(in_a_block_shape());
  crate::executor::block_on(in_the_inner_function());
}
