use kelvo::instrument;
fn empty() {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "empty",);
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
fn plain(x: u32, y: Vec<u8>) -> usize {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "plain", x = x, y = ::kelvo::field::debug(&y),);
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: usize = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        kelvo::info!("inside");
        y.len() + x as usize
      }
    }
  }
}
fn at_debug() {
  {}
  #[allow(clippy::suspicious_else_formatting)]
  {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::DEBUG) || ::kelvo::if_log_enabled!(::kelvo::Level::DEBUG, {
      true
    } else {
      false
    }) {
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::DEBUG, "at_debug",);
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
fn by_number() {
  {}
  #[allow(clippy::suspicious_else_formatting)]
  {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::ERROR) || ::kelvo::if_log_enabled!(::kelvo::Level::ERROR, {
      true
    } else {
      false
    }) {
      __kelvo_attr_span = ::kelvo::span!(target: "app::db", ::kelvo::Level::ERROR, "renamed",);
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
fn by_path() {
  {}
  #[allow(clippy::suspicious_else_formatting)]
  {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(kelvo::Level::WARN) || ::kelvo::if_log_enabled!(kelvo::Level::WARN, {
      true
    } else {
      false
    }) {
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), kelvo::Level::WARN, "bare_name",);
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
fn r#match() {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "r#match",);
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
fn with_ret(n: u8) -> Option<u8> {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "with_ret", n = n,);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  let x = ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: Option<u8> = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      n.checked_add(1)
    }
  });
  ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
  x
}
fn ret_display_at_the_span_level(n: u8) -> u8 {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::WARN) || ::kelvo::if_log_enabled!(::kelvo::Level::WARN, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::WARN, "ret_display_at_the_span_level", n = n,);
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
      n
    }
  });
  ::kelvo::event!(target: module_path!(), ::kelvo::Level::WARN, return = %x);
  x
}
fn ret_display_at_trace(n: u8) -> u8 {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "ret_display_at_trace", n = n,);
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
      n
    }
  });
  ::kelvo::event!(target: module_path!(), ::kelvo::Level::TRACE, return = %x);
  x
}
fn with_err(fail: bool) -> Result<u8, String> {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "with_err", fail = fail,);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  match ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: Result<u8, String> = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      if fail {
        Err(String::from("boom"))
      } else {
        Ok(1)
      }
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
fn err_debug(fail: bool) -> Result<(), std::fmt::Error> {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::DEBUG) || ::kelvo::if_log_enabled!(::kelvo::Level::DEBUG, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::DEBUG, "err_debug", fail = fail,);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  match ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: Result<(), std::fmt::Error> = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      if fail {
        Err(std::fmt::Error)
      } else {
        Ok(())
      }
    }
  }) {
    #[allow(clippy::unit_arg)]
    Ok(x) => Ok(x),
    Err(e) => {
      ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = ?e);
      Err(e)
    }
  }
}
fn both(fail: bool) -> Result<u8, String> {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "both", fail = fail,);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  match ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: Result<u8, String> = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      if fail {
        return Err("early".to_string());
      }
      Ok(7)
    }
  }) {
    #[allow(clippy::unit_arg)]
    Ok(x) => {
      ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
      Ok(x)
    },
    Err(e) => {
      ::kelvo::event!(target: module_path!(), ::kelvo::Level::WARN, error = %e);
      Err(e)
    }
  }
}
fn both_with_a_target(fail: bool) -> Result<u8, String> {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: "app::db", ::kelvo::Level::INFO, "both_with_a_target", fail = fail,);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  match ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: Result<u8, String> = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      with_err(fail)
    }
  }) {
    #[allow(clippy::unit_arg)]
    Ok(x) => {
      ::kelvo::event!(target: "app::db", ::kelvo::Level::INFO, return = ?x);
      Ok(x)
    },
    Err(e) => {
      ::kelvo::event!(target: "app::db", ::kelvo::Level::ERROR, error = %e);
      Err(e)
    }
  }
}
fn generic<'a, T: Copy, const N: usize>(x: &'a [T; N], extra: u8,) -> Option<&'a T> where T: std::fmt::Debug, {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "generic",);
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: Option<&'a T> = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        let _ = extra;
        x.first()
      }
    }
  }
}
fn opaque(n: u8) -> impl Iterator<Item = u8> {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "opaque", n = n,);
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: _ = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        0..n
      }
    }
  }
}
fn boxed_opaque() -> Box<impl Fn() -> u8> {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "boxed_opaque",);
      __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[warn(clippy::suspicious_else_formatting)]
    {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: Box<_> = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        Box::new(|| 3)
      }
    }
  }
}
fn never(message: &str) -> !{
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "never", message = message,);
    __kelvo_attr_guard = __kelvo_attr_span.enter();
  }
  #[allow(clippy::redundant_closure_call)]
  let x = ::core::option::Option::None.unwrap_or_else(move || {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: _ = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      panic!("{}", message)
    }
  });
  ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
  x
}
#[inline]
#[must_use]
pub(crate) unsafe extern "C" fn qualified() -> u8 {
  #![allow(unused_unsafe)]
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "qualified",);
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
        unsafe {
          1
        }
      }
    }
  }
}
fn nested_index(t: ((u8, u8), u8)) -> u8 {
  {}
  let __kelvo_attr_span;
  let __kelvo_attr_guard;
  if ::kelvo::level_enabled!(::kelvo::Level::INFO) || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, {
    true
  } else {
    false
  }) {
    __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "nested_index", t = ::kelvo::field::debug(&t),);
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
      t.0.1
    }
  });
  ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
  x
}
pub fn run() {
  empty();
  assert_eq!(plain(3, vec![1, 2]), 5);
  at_debug();
  by_number();
  by_path();
  r#match();
  assert_eq!(with_ret(255), None);
  assert_eq!(with_ret(1), Some(2));
  assert_eq!(ret_display_at_the_span_level(4), 4);
  assert_eq!(ret_display_at_trace(5), 5);
  assert_eq!(with_err(false), Ok(1));
  assert_eq!(with_err(true), Err("boom".to_string()));
  assert_eq!(err_debug(true), Err(std::fmt::Error));
  assert_eq!(err_debug(false), Ok(()));
  assert_eq!(both(false), Ok(7));
  assert_eq!(both(true), Err("early".to_string()));
  assert_eq!(both_with_a_target(true), Err("boom".to_string()));
  assert_eq!(generic(&[4, 5], 0), Some(&4));
  assert_eq!(opaque(3).sum::<u8>(), 3);
  assert_eq!(boxed_opaque()(), 3);
  assert!(std::panic::catch_unwind(|| never("stop")).is_err());
  assert_eq!(unsafe {
    qualified()
  }, 1);
  assert_eq!(nested_index(((1, 2), 3)), 2);
}
