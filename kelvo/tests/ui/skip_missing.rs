// A skipped name that no parameter binds: the error stands where the span is made.
//@ error 7:19: attempting to skip non-existent parameter
//@ error 10:19: attempting to skip non-existent parameter
//@ error 14:19: attempting to skip non-existent parameter
use kelvo::instrument;

#[instrument(skip(z))]
pub fn sync_function(_a: u8) {}

#[instrument(skip(y))]
pub async fn async_function(_a: u8) {}

// Slice patterns bind no recorded name.
#[instrument(skip(b))]
pub fn slice_pattern([_a, _b]: [u8; 2]) {}
