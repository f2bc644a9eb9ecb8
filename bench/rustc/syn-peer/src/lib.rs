//! The least any syn-based attribute pays: parse the whole function with
//! syn and print it back with quote. Its arguments are not read.
extern crate proc_macro;
use proc_macro::TokenStream;
use quote::quote;

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    let syn::ItemFn {
        attrs,
        vis,
        sig,
        block,
    } = syn::parse_macro_input!(item as syn::ItemFn);
    quote!(#(#attrs)* #vis #sig #block).into()
}
