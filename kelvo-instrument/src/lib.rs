//! The `#[instrument]` attribute macro.
extern crate proc_macro;
use proc_macro::TokenStream;

/// Instruments a function with a span; see the `kelvo` crate.
#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, _item: TokenStream) -> TokenStream {
    "::core::compile_error! { \"#[instrument] is not built yet\" }".parse().unwrap()
}
