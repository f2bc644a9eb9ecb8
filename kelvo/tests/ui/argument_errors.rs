// Argument errors: each one replaces its function with the error alone.
//@ error 15:26: expected only a single `name` argument
//@ error 18:23: expected only a single `skip` argument
//@ error 21:24: expected either `skip` or `skip_all` argument
//@ error 24:22: tried to skip the same field twice
//@ error 27:22: expected one of: string literal, integer literal, identifier
//@ error 30:18: unknown event formatting mode, expected either `Debug` or `Display`
//@ error 35:25: expected only a single format argument
//@ error 40:34: unexpected token, expected `)`
//@ error 45:27: expected `,`
//@ error 48:21: expected identifier, found keyword `fn`
//@ error 51:19: expected `=`
use kelvo::instrument;

#[instrument(name = "a", name = "b")]
pub fn two_names() {}

#[instrument(skip(a), skip(b))]
pub fn two_skips(a: u8, b: u8) {}

#[instrument(skip_all, skip(a))]
pub fn skip_and_skip_all(a: u8) {}

#[instrument(skip(a, a))]
pub fn skip_twice(a: u8) {}

#[instrument(level = [1])]
pub fn level_not_a_value() {}

#[instrument(err(debug))]
pub fn unknown_mode() -> Result<(), ()> {
    Ok(())
}

#[instrument(err(Debug, Display))]
pub fn two_modes() -> Result<(), ()> {
    Ok(())
}

#[instrument(err(level = 1, Debug, Display))]
pub fn three_event_arguments() -> Result<(), ()> {
    Ok(())
}

#[instrument(fields(a = 1 b = 2))]
pub fn fields_without_comma() {}

#[instrument(name = fn)]
pub fn keyword_as_name() {}

#[instrument(name "x")]
pub fn name_without_equals() {}
