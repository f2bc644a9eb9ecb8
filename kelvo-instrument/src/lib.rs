//! The `#[instrument]` attribute macro. Its engine is C++, compiled by the
//! build script; this crate only carries tokens across.
extern crate proc_macro;

mod bridge;

use proc_macro::TokenStream;
use std::os::raw::c_void;

extern "C" {
    fn kelvo_instrument_expand(input: *const u8, len: usize, sink: bridge::Sink, ctx: *mut c_void);
}

/// Instruments a function with a span; see the `kelvo` crate.
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::call(kelvo_instrument_expand, args, item)
}
