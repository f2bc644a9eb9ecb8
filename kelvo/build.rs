//! Sets `kelvo_diagnostic_attr` on compilers that know
//! `#[diagnostic::on_unimplemented]` (Rust 1.78 and later), so that older
//! ones build the library without it and without a warning.

use std::env;
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let minor = Command::new(rustc)
        .arg("--version")
        .output()
        .ok()
        .and_then(|output| String::from_utf8(output.stdout).ok())
        .and_then(|version| minor_version(&version))
        .unwrap_or(0);
    // Declaring the cfg is known to cargo from 1.80 on; older ones would warn.
    if minor >= 80 {
        println!("cargo:rustc-check-cfg=cfg(kelvo_diagnostic_attr)");
    }
    if minor >= 78 {
        println!("cargo:rustc-cfg=kelvo_diagnostic_attr");
    }
}

/// `rustc 1.78.0 (...)` -> 78.
fn minor_version(version: &str) -> Option<u32> {
    let number = version.split_whitespace().nth(1)?;
    let mut parts = number.split('.');
    match parts.next()? {
        "1" => parts.next()?.parse().ok(),
        _ => None,
    }
}
