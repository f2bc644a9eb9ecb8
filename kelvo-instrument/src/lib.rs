//! The `#[instrument]` attribute macro, which puts a span around every call
//! of a function.
//!
//! Use it through the `kelvo` crate, as `kelvo::instrument`: the code it
//! generates names `::kelvo`, so a crate that uses the attribute depends on
//! `kelvo`, not on this crate. The arguments, with examples, are documented
//! there (`cargo doc --open -p kelvo`).
//!
//! This crate is a thin shim: the expansion is done by an engine written in
//! C++20, which the build script compiles with the system's C++ compiler;
//! the shim only carries tokens to it and back.
#![deny(missing_docs)]

extern crate proc_macro;

mod bridge;

use proc_macro::TokenStream;
use std::os::raw::c_void;

extern "C" {
    fn kelvo_instrument_expand(input: *const u8, len: usize, sink: bridge::Sink, ctx: *mut c_void);
}

/// Defined by `kelvo-instrument`, whose expansion engine is C++, compiled by
/// its build script. Use it as `kelvo::instrument`, where every argument is
/// documented with an example.
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::call(kelvo_instrument_expand, args, item, bridge::unread_body)
}
