//! Builds the engine as the macro crate's build script does, with the engine's
//! test-only C++ (the echo entry and the test helpers) among its sources.

#[path = "../../kelvo-instrument/build.rs"]
#[allow(dead_code)] // its `main`, which builds the engine alone
mod engine;

use std::env;
use std::path::PathBuf;

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    let root = manifest.join("../../kelvo-instrument/engine");
    engine::build(&root, &[root.join("testing")]);
}
