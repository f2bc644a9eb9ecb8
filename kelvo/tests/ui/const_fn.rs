// `const fn` is refused, at the attribute.
//@ error 5:1: the `#[instrument]` attribute may not be used with `const fn`s
use kelvo::instrument;

#[instrument]
pub const fn answer() -> u8 {
    42
}
