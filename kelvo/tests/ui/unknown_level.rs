// An unknown level is reported at the literal that names it, also when the
// literal ends the arguments.
//@ error 7:22: unknown verbosity level, expected one of "trace", "debug", "info", "warn", or "error", or a number 1-5
//@ error 10:22: unknown verbosity level, expected one of "trace", "debug", "info", "warn", or "error", or a number 1-5
use kelvo::instrument;

#[instrument(level = "nope", skip_all)]
pub fn unknown_level() {}

#[instrument(level = 9)]
pub fn unknown_level_last() {}
