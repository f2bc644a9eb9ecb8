use crate::executor::{block_on, yield_now};
use kelvo::instrument;
use std::future::Future;
use std::pin::Pin;
async fn plain(n: u32) -> u32 {
  {}
  let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "plain", n = n,);
  let __kelvo_instrument_future = async move {
    #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
    if false {
      let __kelvo_attr_fake_return: u32 = loop {};
      return __kelvo_attr_fake_return;
    }
    {
      yield_now().await;
      kelvo::info!("resumed");
      n * 2
    }
  };
  if !__kelvo_attr_span.is_disabled() {
    ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
  } else {
    __kelvo_instrument_future.await
  }
}
async fn with_ret(n: u32) -> u32 {
  {}
  let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::DEBUG, "with_ret", n = n,);
  let __kelvo_instrument_future = async move {
    let x = async move {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: u32 = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        plain(n).await + 1
      }
    }.await;
    ::kelvo::event!(target: module_path!(), ::kelvo::Level::DEBUG, return = ?x);
    x
  };
  if !__kelvo_attr_span.is_disabled() {
    ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
  } else {
    __kelvo_instrument_future.await
  }
}
async fn with_err(prev: &[kelvo::Span], fail: bool) -> Result<(), String> {
  {}
  let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "with_err", fail = fail,);
  let __kelvo_instrument_future = async move {
    match async move {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: Result<(), String> = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        yield_now().await;
        if fail {
          Err("bad".to_string())
        } else {
          Ok(())
        }
      }
    }.await {
      #[allow(clippy::unit_arg)]
      Ok(x) => Ok(x),
      Err(e) => {
        ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = %e);
        Err(e)
      }
    }
  };
  if !__kelvo_attr_span.is_disabled() {
    for cause in prev {
      __kelvo_attr_span.follows_from(cause);
    }
    ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
  } else {
    __kelvo_instrument_future.await
  }
}
async fn both(fail: bool) -> Result<u8, String> {
  {}
  let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::WARN, "both", fail = fail,);
  let __kelvo_instrument_future = async move {
    let __match_scrutinee = async move {
      #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
      if false {
        let __kelvo_attr_fake_return: Result<u8, String> = loop {};
        return __kelvo_attr_fake_return;
      }
      {
        if fail {
          Err("no".to_string())
        } else {
          Ok(4)
        }
      }
    }.await;
    match __match_scrutinee {
      #[allow(clippy::unit_arg)]
      Ok(x) => {
        ::kelvo::event!(target: module_path!(), ::kelvo::Level::WARN, return = ?x);
        Ok(x)
      },
      Err(e) => {
        ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = %e);
        Err(e)
      }
    }
  };
  if !__kelvo_attr_span.is_disabled() {
    ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
  } else {
    __kelvo_instrument_future.await
  }
}
fn boxed(n: u32) -> Pin<Box<dyn Future<Output = u32> + Send>> {
  Box::pin(async move {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "boxed", n = n,);
    let __kelvo_instrument_future = async move {
      n * 2
    };
    if !__kelvo_attr_span.is_disabled() {
      ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
      __kelvo_instrument_future.await
    }
  })
}
fn boxed_by_full_path(a: u8) -> Pin<Box<dyn Future<Output = u8>>> {
  std::boxed::Box::pin(async move {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "boxed_by_full_path", a = a,);
    let __kelvo_instrument_future = async move {
      let x = async move {
        a + 1
      }.await;
      ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
      x
    };
    if !__kelvo_attr_span.is_disabled() {
      ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
      __kelvo_instrument_future.await
    }
  })
}
#[inline]
pub fn boxed_with_attributes() -> Pin<Box<dyn Future<Output = Result<(), String>>>> {
  #![allow(unused_braces)]
  let _guard = 1;
  Box::pin(#[allow(unused)] async move {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "boxed_with_attributes",);
    let __kelvo_instrument_future = async move {
      match async move {
        Ok(())
      }.await {
        #[allow(clippy::unit_arg)]
        Ok(x) => Ok(x),
        Err(e) => {
          ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = %e);
          Err(e)
        }
      }
    };
    if !__kelvo_attr_span.is_disabled() {
      ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
      __kelvo_instrument_future.await
    }
  },)
}
fn returns_a_block(x: u8) -> impl Future<Output = u8> {
  let y = x + 1;
  async move {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "returns_a_block", x = x,);
    let __kelvo_instrument_future = async move {
      y
    };
    if !__kelvo_attr_span.is_disabled() {
      ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
      __kelvo_instrument_future.await
    }
  }
}
#[allow(unused_must_use)]
fn the_last_of_two_equal_blocks() {
  async {
    1
  };
  async move {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "the_last_of_two_equal_blocks",);
    let __kelvo_instrument_future = async move {
      1
    };
    if !__kelvo_attr_span.is_disabled() {
      ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
      __kelvo_instrument_future.await
    }
  };
}
mod two_arguments {
  use super::*;
  struct Box;
  impl Box {
    fn pin<F: Future>(future: F, _extra: u8) -> Pin<std::boxed::Box<F>> {
      std::boxed::Box::pin(future)
    }
  }
  pub(super) fn boxed(n: u8) -> Pin<std::boxed::Box<impl Future<Output = u8>>> {
    Box::pin(async move {
      let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "boxed", n = n,);
      let __kelvo_instrument_future = async move {
        n
      };
      if !__kelvo_attr_span.is_disabled() {
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
      } else {
        __kelvo_instrument_future.await
      }
    }, 0)
  }
}
#[derive(Debug)]
pub struct Store {
  items: Vec<u8>,
}
impl Store {
  const KIND: &'static str = "store";
  fn fetch(&self, n: u8) -> Pin<Box<dyn Future<Output = u8> + '_>> {
    async fn inner(_self: &Store, n: u8) -> u8 {
      {}
      let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "fetch", self = ::kelvo::field::debug(&_self), n = n, len = _self.items.len(), kind = <Store>::KIND);
      let __kelvo_instrument_future = async move {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
          let __kelvo_attr_fake_return: u8 = loop {};
          return __kelvo_attr_fake_return;
        }
        {
          _self.items.iter().sum::<u8>() + n
        }
      };
      if !__kelvo_attr_span.is_disabled() {
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
      } else {
        __kelvo_instrument_future.await
      }
    }
    Box::pin(inner(self, n))
  }
  fn count<'a>(&'a self) -> Pin<Box<dyn Future<Output = usize> + 'a>> {
    async fn inner<'b>(_self: &'b Store) -> usize {
      {}
      let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "count",);
      let __kelvo_instrument_future = async move {
        let x = async move {
          #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
          if false {
            let __kelvo_attr_fake_return: usize = loop {};
            return __kelvo_attr_fake_return;
          }
          {
            _self.items.len()
          }
        }.await;
        ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
        x
      };
      if !__kelvo_attr_span.is_disabled() {
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
      } else {
        __kelvo_instrument_future.await
      }
    }
    Box::pin(inner(self))
  }
}
pub fn run() {
  assert_eq!(block_on(with_ret(5)), 11);
  let prev = kelvo::info_span!("prev");
  assert_eq!(block_on(with_err(std::slice::from_ref(&prev), true)), Err("bad".to_string()));
  assert_eq!(block_on(with_err(&[], false)), Ok(()));
  assert_eq!(block_on(both(false)), Ok(4));
  assert_eq!(block_on(both(true)), Err("no".to_string()));
  assert_eq!(block_on(boxed(2)), 4);
  assert_eq!(block_on(boxed_by_full_path(2)), 3);
  assert_eq!(block_on(boxed_with_attributes()), Ok(()));
  assert_eq!(block_on(returns_a_block(1)), 2);
  the_last_of_two_equal_blocks();
  assert_eq!(block_on(two_arguments::boxed(9)), 9);
  let store = Store {
    items: vec![1, 2]
  };
  assert_eq!(block_on(store.fetch(3)), 6);
  assert_eq!(block_on(store.count()), 2);
}
