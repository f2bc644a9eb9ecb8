// Span::line() and Span::column() are stable from Rust 1.88; older compilers
// build the crate without them (the macro then reports that it cannot dump).
use std::process::Command;

fn main() {
    println!("cargo:rustc-check-cfg=cfg(tokdump_span_lines)");
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    let out = Command::new(rustc).arg("--version").output();
    let version = match out {
        Ok(o) => String::from_utf8_lossy(&o.stdout).into_owned(),
        Err(_) => return,
    };
    // "rustc 1.95.0 (hash date)"
    let minor = version
        .split_whitespace()
        .nth(1)
        .and_then(|v| v.split('.').nth(1))
        .and_then(|m| m.parse::<u32>().ok());
    if let Some(minor) = minor {
        if minor >= 88 {
            println!("cargo:rustc-cfg=tokdump_span_lines");
        }
    }
}
