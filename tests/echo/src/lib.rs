//! Attribute macros that send the item through the engine's bridge and back
//! unchanged: `#[echo]` lets the engine hand back the compiler's own token
//! trees, `#[echo_rebuild]` makes the shim rebuild every token from its record.
//! `#[answer(bytes)]` takes the given bytes as the engine's answer, to show
//! what the shim makes of malformed ones.
extern crate proc_macro;

#[path = "../../../kelvo-instrument/src/bridge.rs"]
mod bridge;

use proc_macro::TokenStream;
use std::os::raw::c_void;

extern "C" {
    fn kelvo_bridge_echo(input: *const u8, len: usize, tree_refs: i32, sink: bridge::Sink, ctx: *mut c_void);
}

unsafe extern "C" fn echo_with_refs(input: *const u8, len: usize, sink: bridge::Sink, ctx: *mut c_void) {
    kelvo_bridge_echo(input, len, 1, sink, ctx)
}

unsafe extern "C" fn echo_without_refs(input: *const u8, len: usize, sink: bridge::Sink, ctx: *mut c_void) {
    kelvo_bridge_echo(input, len, 0, sink, ctx)
}

#[proc_macro_attribute]
pub fn echo(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::call(echo_with_refs, args, item)
}

#[proc_macro_attribute]
pub fn echo_rebuild(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::call(echo_without_refs, args, item)
}

/// The bytes are integer literals separated by commas; the item only serves as
/// the input that tree references and span ids name.
#[proc_macro_attribute]
pub fn answer(args: TokenStream, item: TokenStream) -> TokenStream {
    let bytes: Vec<u8> = args
        .to_string()
        .split(',')
        .map(str::trim)
        .filter(|b| !b.is_empty())
        .map(|b| b.parse::<u8>().expect("an answer byte"))
        .collect();
    bridge::Input::new(TokenStream::new(), item).tokens_from(&bytes)
}
