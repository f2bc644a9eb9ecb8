//! Attribute macros that send the item through the engine's bridge and back
//! unchanged: `#[echo]` lets the engine hand back the compiler's own token
//! trees, `#[echo_rebuild]` makes the shim rebuild every token from its record,
//! `#[echo_new_groups]` has each top-level group made anew at the call site
//! around the compiler's own contents.
//! `#[call_site_both]` moves every token of the item to the call site, as most
//! tokens of the engine's answers are, and sends it both as the engine's
//! answers go (largely as text) and token by token, to compare the two.
//! `#[answer(bytes)]` takes the given bytes as the engine's answer, to show
//! what the shim makes of malformed ones and of references to an unlisted body.
//! `#[instrument_both_ways(...)]` expands `#[instrument(...)]` with the body
//! listed and as the macro sends it, to compare the two.
extern crate proc_macro;

#[path = "../../../kelvo-instrument/src/bridge.rs"]
mod bridge;

use proc_macro::{TokenStream, TokenTree};
use std::os::raw::c_void;

extern "C" {
    fn kelvo_instrument_expand(input: *const u8, len: usize, sink: bridge::Sink, ctx: *mut c_void);
    fn kelvo_bridge_echo(
        input: *const u8,
        len: usize,
        mode: i32,
        sink: bridge::Sink,
        ctx: *mut c_void,
    );
}

// Every body token by token, as the echo entry reads the whole item.
fn listed(_: &proc_macro::Group) -> bool {
    false
}

// The echo modes of the engine's testing/bridge_echo.h.
macro_rules! echo_in_mode {
    ($attr:ident, $engine:ident, $mode:expr) => {
        unsafe extern "C" fn $engine(
            input: *const u8,
            len: usize,
            sink: bridge::Sink,
            ctx: *mut c_void,
        ) {
            kelvo_bridge_echo(input, len, $mode, sink, ctx)
        }

        #[proc_macro_attribute]
        pub fn $attr(args: TokenStream, item: TokenStream) -> TokenStream {
            bridge::call($engine, args, item, listed)
        }
    };
}
echo_in_mode!(echo_rebuild, echo_tokens, 0);
echo_in_mode!(echo, echo_trees, 1);
echo_in_mode!(echo_new_groups, echo_new_group_trees, 2);
echo_in_mode!(echo_call_site, echo_call_site_text, 3);
echo_in_mode!(echo_call_site_rebuild, echo_call_site_tokens, 4);

/// The item at the call site (as sent with text), then
/// `pub const AS_TEXT: &str` and `pub const AS_TOKENS: &str`: the debug form, spans
/// included, of what came back each way.
#[proc_macro_attribute]
pub fn call_site_both(_args: TokenStream, item: TokenStream) -> TokenStream {
    let as_text = bridge::call(
        echo_call_site_text,
        TokenStream::new(),
        item.clone(),
        listed,
    );
    let as_tokens = bridge::call(echo_call_site_tokens, TokenStream::new(), item, listed);
    let consts = format!(
        "pub const AS_TEXT: &str = {:?}; pub const AS_TOKENS: &str = {:?};",
        format!("{:?}", as_text),
        format!("{:?}", as_tokens)
    );
    let mut out = as_text;
    out.extend(consts.parse::<TokenStream>().expect("two constants"));
    out
}

/// The item as it is, then `pub const NAME: (bool, &'static str, &'static str)`, NAME the
/// function's name in upper case: whether `#[instrument]` sends the body
/// unlisted, and the debug form, spans included, of its expansion with the
/// body listed and as sent.
#[proc_macro_attribute]
pub fn instrument_both_ways(args: TokenStream, item: TokenStream) -> TokenStream {
    let trees: Vec<TokenTree> = item.clone().into_iter().collect();
    let unlisted =
        matches!(trees.last(), Some(TokenTree::Group(body)) if bridge::unread_body(body));
    let name = trees
        .windows(2)
        .find_map(|w| match w {
            [TokenTree::Ident(kw), TokenTree::Ident(name)] if kw.to_string() == "fn" => {
                Some(name.to_string())
            }
            _ => None,
        })
        .expect("a function");
    let listed = bridge::call(kelvo_instrument_expand, args.clone(), item.clone(), listed);
    let sent = bridge::call(
        kelvo_instrument_expand,
        args,
        item.clone(),
        bridge::unread_body,
    );
    let ways = format!(
        "pub const {}: (bool, &'static str, &'static str) = ({}, {:?}, {:?});",
        name.trim_start_matches("r#").to_uppercase(),
        unlisted,
        format!("{:?}", listed),
        format!("{:?}", sent)
    );
    let mut out = item;
    out.extend(ways.parse::<TokenStream>().expect("a constant"));
    out
}

/// The bytes are integer literals separated by commas; the item only serves as
/// the input that tree references and span ids name, sent as `#[instrument]`
/// sends it (a body the engine will not read, unlisted).
#[proc_macro_attribute]
pub fn answer(args: TokenStream, item: TokenStream) -> TokenStream {
    let bytes: Vec<u8> = args
        .to_string()
        .split(',')
        .map(str::trim)
        .filter(|b| !b.is_empty())
        .map(|b| b.parse::<u8>().expect("an answer byte"))
        .collect();
    bridge::Input::new(TokenStream::new(), item, bridge::unread_body).tokens_from(&bytes)
}
