// Malformed arguments replace the function with an error at the offending token.
use kelvo::instrument;

#[instrument(name = "a", name = "b")]
fn two_names() {}

#[instrument(level = "loud")]
fn unknown_level() {}

#[instrument(skip(a, a))]
fn skipped_twice(a: u8) {}

#[instrument(err(Pretty))]
fn unknown_mode() -> Result<(), ()> {
    Ok(())
}

#[instrument(skip_all, skip(a))]
fn skip_all_and_skip(a: u8) {}

// `skip` of a name no parameter binds: the error stands where the span is made.
#[instrument(skip(z))]
fn skip_missing(a: u8) {}

#[instrument(skip(z))]
async fn skip_missing_async() {}

// `const fn` is refused; an item that is no function is an error of the loose read.
#[instrument]
const fn constant() {}

#[instrument(level = "warn")]
pub const unsafe fn constant_with_arguments(x: u8) -> u8 {
    x
}

#[instrument]
struct NotAFunction;

#[instrument]
fn no_body();
