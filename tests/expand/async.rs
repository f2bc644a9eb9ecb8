// The asynchronous forms: an `async fn` becomes a future instrumented with its span,
// with the result events inside it; a function that only builds and returns a future
// has that future instrumented instead.
use crate::executor::{block_on, yield_now};
use kelvo::instrument;
use std::future::Future;
use std::pin::Pin;

#[instrument]
async fn plain(n: u32) -> u32 {
    yield_now().await;
    kelvo::info!("resumed");
    n * 2
}

#[instrument(level = "debug", ret)]
async fn with_ret(n: u32) -> u32 {
    plain(n).await + 1
}

#[instrument(err, follows_from = prev, skip(prev))]
async fn with_err(prev: &[kelvo::Span], fail: bool) -> Result<(), String> {
    yield_now().await;
    if fail {
        Err("bad".to_string())
    } else {
        Ok(())
    }
}

#[instrument(level = "warn", err, ret)]
async fn both(fail: bool) -> Result<u8, String> {
    if fail {
        Err("no".to_string())
    } else {
        Ok(4)
    }
}

// The boxing call stays as written, its path, attributes and other arguments too; the
// block becomes `async move`.
#[instrument]
fn boxed(n: u32) -> Pin<Box<dyn Future<Output = u32> + Send>> {
    Box::pin(async move { n * 2 })
}

#[instrument(ret)]
fn boxed_by_full_path(a: u8) -> Pin<Box<dyn Future<Output = u8>>> {
    std::boxed::Box::pin(async { a + 1 })
}

#[inline]
#[instrument(err)]
pub fn boxed_with_attributes() -> Pin<Box<dyn Future<Output = Result<(), String>>>> {
    #![allow(unused_braces)]
    let _guard = 1;
    Box::pin(
        #[allow(unused)]
        async move { Ok(()) },
    )
}

#[instrument]
fn returns_a_block(x: u8) -> impl Future<Output = u8> {
    let y = x + 1;
    async move { y }
}

// Of two equal statements, the last one is the future; its `;` stays.
#[allow(unused_must_use)]
#[instrument]
fn the_last_of_two_equal_blocks() {
    async { 1 };
    async { 1 };
}

// Only the path is looked at: the other arguments of the call stay.
mod two_arguments {
    use super::*;

    struct Box;

    impl Box {
        fn pin<F: Future>(future: F, _extra: u8) -> Pin<std::boxed::Box<F>> {
            std::boxed::Box::pin(future)
        }
    }

    #[instrument]
    pub(super) fn boxed(n: u8) -> Pin<std::boxed::Box<impl Future<Output = u8>>> {
        Box::pin(async move { n }, 0)
    }
}

// The inner `async fn` of generated trait methods: its `_self` is recorded as `self`, and
// `Self` in field values is the receiver's type.
#[derive(Debug)]
pub struct Store {
    items: Vec<u8>,
}

impl Store {
    const KIND: &'static str = "store";

    #[instrument(fields(len = self.items.len(), kind = <Self>::KIND))]
    fn fetch(&self, n: u8) -> Pin<Box<dyn Future<Output = u8> + '_>> {
        async fn inner(_self: &Store, n: u8) -> u8 {
            _self.items.iter().sum::<u8>() + n
        }
        Box::pin(inner(self, n))
    }

    #[instrument(skip(self), ret)]
    fn count<'a>(&'a self) -> Pin<Box<dyn Future<Output = usize> + 'a>> {
        async fn inner<'b>(_self: &'b Store) -> usize {
            _self.items.len()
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
    let store = Store { items: vec![1, 2] };
    assert_eq!(block_on(store.fetch(3)), 6);
    assert_eq!(block_on(store.count()), 2);
}
