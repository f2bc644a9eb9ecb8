// Input the arguments do not recognize warns at each token and still compiles.
//@ warning 10:14: use of deprecated constant `one::KELVO_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
//@ warning 13:14: use of deprecated constant `three::KELVO_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
//@ warning 13:18: use of deprecated constant `three::KELVO_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
//@ warning 13:20: use of deprecated constant `three::KELVO_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
//@ warning 16:19: use of deprecated constant `case_matters::KELVO_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
//@ warning 16:25: use of deprecated constant `case_matters::KELVO_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
use kelvo::instrument;

#[instrument(foo)]
pub fn one() {}

#[instrument(bar = 1, level = "debug")]
pub fn three() {}

#[instrument(err, Level = "info")]
pub fn case_matters() -> Result<(), String> {
    Ok(())
}

// A function that only returns an async block is re-emitted as written
// around its instrumented block: no warning is made for it.
#[instrument(foo)]
pub fn returns_a_future() -> impl std::future::Future<Output = ()> {
    async move {}
}
