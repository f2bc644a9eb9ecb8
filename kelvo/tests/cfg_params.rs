//! Parameters under `#[cfg]` or `#[cfg_attr]`, compiled by rustc and run: the
//! macro cannot tell whether the compiler keeps such a parameter, so it
//! records none of them, whether the parameter is there (`all()`) or not
//! (`any()`), and `skip` and field values may still name them.

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;
#[allow(dead_code)]
#[path = "support/values.rs"]
mod values;

use std::future::Future;
use std::pin::Pin;

use executor::block_on;
use kelvo::collect::Collector;
use kelvo::{instrument, FieldValue};
use values::fields;

#[instrument]
fn sync_params(#[cfg(any())] absent: u32, #[cfg(all())] present: u32, kept: u32) -> u32 {
    present + kept
}

#[instrument]
fn attr_params(#[cfg_attr(all(), allow(unused_variables))] unused: u32, kept: u32) -> u32 {
    kept
}

#[instrument(skip(absent), fields(twice = present * 2))]
fn named_in_arguments(#[cfg(any())] absent: u32, #[cfg(all())] present: u32) {}

#[instrument]
async fn async_params(#[cfg(any())] absent: u32, #[cfg(all())] present: u32, kept: u32) -> u32 {
    present + kept
}

#[instrument]
fn returns_async_block(#[cfg(any())] absent: u8, kept: u8) -> impl Future<Output = u8> {
    async move { kept }
}

#[derive(Debug)]
struct Store;

impl Store {
    #[instrument]
    fn boxed_call<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + 'a>> {
        async fn run(
            #[cfg(all())] _self: &Store,
            #[cfg(any())] absent: u32,
            #[cfg(all())] present: u32,
            key: u32,
        ) -> u32 {
            present + key
        }
        Box::pin(run(self, 1, key))
    }
}

#[test]
fn parameters_under_cfg_are_not_recorded_whether_there_or_not() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(sync_params(2, 3), 5);
    assert_eq!(attr_params(4, 5), 5);
    named_in_arguments(6);
    assert_eq!(block_on(async_params(1, 2)), 3);
    assert_eq!(block_on(returns_async_block(8)), 8);
    assert_eq!(block_on(Store.boxed_call(9)), 10);
    let recorded: Vec<_> = c
        .spans()
        .iter()
        .map(|s| (s.name.clone(), fields(s)))
        .collect();
    let kept = |n: u128| vec![("kept".to_string(), FieldValue::Uint(n))];
    assert_eq!(
        recorded,
        [
            ("sync_params".to_string(), kept(3)),
            ("attr_params".to_string(), kept(5)),
            (
                "named_in_arguments".to_string(),
                vec![("twice".to_string(), FieldValue::Uint(12))]
            ),
            ("async_params".to_string(), kept(2)),
            ("returns_async_block".to_string(), kept(8)),
            (
                "boxed_call".to_string(),
                vec![("key".to_string(), FieldValue::Uint(9))]
            ),
        ]
    );
}
