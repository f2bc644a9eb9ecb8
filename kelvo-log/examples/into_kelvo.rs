//! A library that logs through `log`, called from instrumented code: its
//! records print with kelvo's, under the span of the call.
//!
//! `cargo run --example into_kelvo` (in `kelvo-log/`)

use kelvo::{fmt::LinePrinter, instrument, subscriber};

mod library {
    pub fn fetch(key: &str) -> usize {
        log::debug!("cache miss for {}", key);
        log::warn!(target: "library::net", "slow answer");
        key.len()
    }
}

#[instrument(ret)]
fn handle(key: &str) -> usize {
    library::fetch(key)
}

fn main() {
    subscriber::with_default(LinePrinter::stdout(), || {
        kelvo_log::init().expect("no other logger");
        handle("user:7");
    });
}
