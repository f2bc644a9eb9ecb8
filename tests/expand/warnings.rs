// Input that matches no argument is a warning at each unrecognized token, in the
// rewritten function; the block shapes re-emit their outer function without one.
use kelvo::instrument;
use std::future::Future;
use std::pin::Pin;

#[instrument(foo, level = "info", +)]
fn sync(a: u8) -> u8 {
    a
}

#[instrument(bar)]
async fn in_async() {}

#[instrument(baz)]
fn in_a_block_shape() -> Pin<Box<dyn Future<Output = ()>>> {
    Box::pin(async {})
}

#[instrument(qux)]
fn in_the_inner_function() -> Pin<Box<dyn Future<Output = ()>>> {
    async fn inner() {}
    Box::pin(inner())
}

pub fn run() {
    assert_eq!(sync(1), 1);
    crate::executor::block_on(in_async());
    crate::executor::block_on(in_a_block_shape());
    crate::executor::block_on(in_the_inner_function());
}
