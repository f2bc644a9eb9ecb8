// An unknown level is reported at the token after the literal, or, when the
// literal ends the arguments, at the attribute with "unexpected end of input, ".
//@ error 7:28: unknown verbosity level, expected one of "trace", "debug", "info", "warn", or "error", or a number 1-5
//@ error 10:1: unexpected end of input, unknown verbosity level, expected one of "trace", "debug", "info", "warn", or "error", or a number 1-5
use kelvo::instrument;

#[instrument(level = "nope", skip_all)]
pub fn unknown_level() {}

#[instrument(level = 9)]
pub fn unknown_level_last() {}
