use kelvo::{instrument, Id, Span};
fn root() {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), parent: None, ::kelvo::Level::INFO, "root",);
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
fn under(outer: &Span) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), parent: outer, ::kelvo::Level::INFO, "under",);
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
fn both(outer: &Span, causes: Vec<Id>) -> Result<(), String> {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), parent: outer.id(), ::kelvo::Level::INFO, "both",);
    for cause in causes {
      __kelvo_attr_span.follows_from(cause);
    }
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  match ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: Result<(), String> = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      Ok(())
    }
  }) {
    #[allow(clippy::unit_arg)]
    Ok(x) => Ok(x),
    Err(e) => {
      ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = %e);
      Err(e)
    }
  }
}
fn follows_a_span(cause: &Span) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "follows_a_span",);
      for cause in [cause.clone()] {
        __kelvo_attr_span.follows_from(cause);
      }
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
pub fn run() {
  let outer = kelvo::info_span!("outer");
  let _entered = outer.enter();
  root();
  under(&outer);
  let cause = kelvo::info_span!("cause");
  assert_eq!(both(&outer, vec![cause.id().unwrap()]), Ok(()));
  follows_a_span(&cause);
}
