//! A program on `env_logger` that calls instrumented code: kelvo's spans and
//! events print as env_logger's records, filtered by `RUST_LOG`.
//!
//! `RUST_LOG=debug cargo run --example into_env_logger` (in `kelvo-log/`)

use kelvo::instrument;

#[instrument(ret)]
fn handle(key: &str) -> usize {
    kelvo::debug!(len = key.len(), "looking up");
    key.len()
}

fn main() {
    // The logger first: the subscriber takes `log`'s level when installed.
    env_logger::init();
    kelvo::subscriber::set_global_default(kelvo_log::LogSubscriber::new().with_spans(true))
        .expect("no other global subscriber");
    handle("user:7");
}
