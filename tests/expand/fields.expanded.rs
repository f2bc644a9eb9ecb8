use kelvo::{field, instrument};
use std::num::{NonZeroU8, Wrapping};
#[derive(Debug)]
pub struct Point {
  pub x: u32,
  pub y: u32,
}
fn plain_and_debug(a: u8, s: &str, owned: String, nz: NonZeroU8, w: Wrapping<i8>, b: &&bool, v: Vec<u8>, p: &Point) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "plain_and_debug", a = a, s = s, owned = owned, nz = nz, w = w, b = b, v = ::kelvo::field::debug(&v), p = ::kelvo::field::debug(&p),);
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
fn patterns((a, b) : (u8, u8), Point {
  x,
  y: mut why
} : Point, [first, ..] : [u8; 2], _: u8, ref r: u8) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "patterns", a = ::kelvo::field::debug(&a), b = ::kelvo::field::debug(&b), x = ::kelvo::field::debug(&x), why = ::kelvo::field::debug(&why), r = r,);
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
        why += u32::from(a + b + first + *r);
        let _ = (x, why);
      }
    }
  }
}
fn skips(user: &str, password: &str, (a, b) : (u8, u8)) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "skips", user = user, a = ::kelvo::field::debug(&a),);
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
fn skip_all_then_a_field(user: &str, password: &str) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "skip_all_then_a_field", user = user);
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
fn field_forms(id: u32, kind: &str, cfg: Option<u8>) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "field_forms", user.id = id, %kind, ?cfg, total = field::Empty, id = id + 1, shown = %kind.len());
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
        kelvo::Span::current().record("total", 3u8);
        let _ = cfg;
      }
    }
  }
}
fn under_cfg(#[cfg(any())] gone: u8, #[cfg(all())] kept: u8, #[cfg_attr(all(), allow(unused))] flagged: u8, n: u8) {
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
      __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "under_cfg", n = n,);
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
#[derive(Debug)]
pub struct Counter {
  n: u32,
}
impl Counter {
  const NAME: &'static str = "counter";
  fn by_ref(&self) {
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
        __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "by_ref", self = ::kelvo::field::debug(&self),);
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
  fn skip_self(&mut self, by: u32) {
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
        __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "skip_self", by = by, n = self.n, name = Self::NAME);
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
          self.n += by;
        }
      }
    }
  }
  fn by_value(self: Box<Self>) -> u32 {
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
        __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "by_value", self = ::kelvo::field::debug(&self),);
        __kelvo_attr_guard = __kelvo_attr_span.enter();
      }
      #[warn(clippy::suspicious_else_formatting)]
      {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
          let __kelvo_attr_fake_return: u32 = loop {};
          return __kelvo_attr_fake_return;
        }
        {
          self.n
        }
      }
    }
  }
}
pub fn run() {
  let p = Point {
    x: 1,
    y: 2
  };
  plain_and_debug(1, "s", "o".to_string(), NonZeroU8::new(2).unwrap(), Wrapping(-3), &&true, vec![4], &p);
  patterns((1, 2), p, [3, 4], 5, 6);
  skips("ann", "secret", (1, 2));
  skip_all_then_a_field("bob", "secret");
  field_forms(7, "kind", Some(1));
  under_cfg(1, 2, 3);
  let mut c = Counter {
    n: 1
  };
  c.by_ref();
  c.skip_self(2);
  assert_eq!(Box::new(c).by_value(), 3);
}
