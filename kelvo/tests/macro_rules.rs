//! Instrumented functions made by `macro_rules`, with every fragment kind in
//! every place it can stand: each must record exactly what the same function
//! written out by hand records.
//!
//! Places where a fragment kind cannot stand in Rust itself:
//! - parameters: `expr`, `literal`, `block`, `stmt`, `item` and `meta` (a
//!   parameter is a pattern and a type; a literal pattern is refutable);
//! - return type: anything but `ty`, `path`, `lifetime` (inside a type) and `tt`;
//! - attribute arguments: `lifetime` and `vis` (no argument takes one), and
//!   `stmt` and `item` only inside a block that is a field's value.

#![allow(clippy::unused_unit, clippy::let_unit_value)]

use kelvo::{instrument, Level};

#[path = "support/record.rs"]
mod record;
use record::record;

pub const NAME: &str = "from_const";
pub const TARGET: &str = "from_const_target";

#[derive(Debug)]
pub struct Point {
    pub x: u32,
    pub y: u32,
}

// One test per row: the functions of `made` (through a macro) and of
// `written` (by hand) are called alike and must record the same.
macro_rules! same {
    ($($test:ident: made { $($made:tt)* } written { $($written:tt)* } run $call:block)*) => {$(
        #[test]
        fn $test() {
            #[allow(dead_code, unused_imports, unused_variables, unused_mut, redundant_semicolons)]
            mod made {
                use super::*;
                #[derive(Debug)]
                pub struct Counter {
                    pub n: u32,
                }
                $($made)*
            }
            #[allow(dead_code, unused_imports, unused_variables, unused_mut)]
            mod written {
                use super::*;
                #[derive(Debug)]
                pub struct Counter {
                    pub n: u32,
                }
                $($written)*
            }
            let made = {
                #[allow(unused_imports)]
                use made::*;
                record(|| $call, &["made", "written"])
            };
            let written = {
                #[allow(unused_imports)]
                use written::*;
                record(|| $call, &["made", "written"])
            };
            assert_eq!(made, written);
            assert!(made.iter().any(|l| l.starts_with("span ")), "{:?}", made);
        }
    )*};
}

// Parameters.
macro_rules! param_ident {
    ($name:ident, $x:ident) => {
        #[instrument]
        pub fn $name($x: u32) -> u32 {
            $x
        }
    };
}
macro_rules! param_pat {
    ($name:ident, $p:pat, $t:ty) => {
        #[instrument]
        pub fn $name($p: $t) {}
    };
}
macro_rules! param_pat_param {
    ($name:ident, $p:pat_param, $t:ty) => {
        #[instrument]
        pub fn $name($p: $t) {}
    };
}
macro_rules! param_ty_ref {
    ($name:ident, $t:ty) => {
        #[instrument]
        pub fn $name(x: &$t, y: &&$t) {}
    };
}
macro_rules! param_path {
    ($name:ident, $p:path) => {
        #[instrument]
        pub fn $name(x: $p) {}
    };
}
macro_rules! param_lifetime {
    ($name:ident, $l:lifetime) => {
        #[instrument]
        pub fn $name<$l>(x: &$l str, y: &$l &$l str) {}
    };
}
macro_rules! param_tt {
    ($name:ident, $($p:tt)*) => {
        #[instrument]
        pub fn $name($($p)*) {}
    };
}
macro_rules! receiver {
    ($s:ident, $t:ty) => {
        impl Counter {
            #[instrument(ret)]
            pub fn get(self: $t) -> u32 {
                self.n
            }
            #[instrument(skip($s))]
            pub fn skipped(&$s, by: u32) {}
        }
    };
}

// Visibility and the whole item.
macro_rules! vis_fn {
    ($v:vis, $name:ident) => {
        #[instrument]
        $v fn $name(a: u8) {}
    };
}
macro_rules! whole_item {
    ($i:item) => {
        #[instrument(ret)]
        $i
    };
}
macro_rules! attr_meta {
    ($m:meta, $name:ident) => {
        #[$m]
        pub fn $name(a: u8) -> u8 {
            a
        }
    };
}

// Return types.
macro_rules! ret_ty {
    ($name:ident, $a:ident, $t:ty, $e:expr) => {
        #[instrument(ret)]
        pub fn $name($a: u8) -> $t {
            $e
        }
    };
}
macro_rules! ret_path {
    ($name:ident, $p:path) => {
        #[instrument(ret)]
        pub fn $name(a: u8) -> $p {
            a.to_string()
        }
    };
}
macro_rules! ret_lifetime {
    ($name:ident, $l:lifetime) => {
        #[instrument(ret)]
        pub fn $name<$l>(a: &$l str) -> &$l str {
            a
        }
    };
}
macro_rules! ret_tt {
    ($name:ident, $($t:tt)*) => {
        #[instrument(ret)]
        pub fn $name(a: u8) -> $($t)* {
            a
        }
    };
}

// Bodies.
macro_rules! body_block {
    ($name:ident, $a:ident, $b:block) => {
        #[instrument(ret)]
        pub fn $name($a: u8) -> u8 $b
    };
}
macro_rules! body_expr {
    ($name:ident, $a:ident, $e:expr) => {
        #[instrument(ret)]
        pub fn $name($a: u8) -> u8 {
            $e
        }
    };
}
macro_rules! body_literal {
    ($name:ident, $l:literal) => {
        #[instrument(ret)]
        pub fn $name() -> &'static str {
            $l
        }
    };
}
macro_rules! body_stmt {
    ($name:ident, $a:ident, $s:stmt) => {
        #[instrument(ret)]
        pub fn $name($a: u8) -> u8 {
            $s;
            $a
        }
    };
}
macro_rules! body_item {
    ($name:ident, $a:ident, $i:item, $call:expr) => {
        #[instrument(ret)]
        pub fn $name($a: u8) -> u8 {
            $i
            $call
        }
    };
}
macro_rules! body_ident {
    ($name:ident, $a:ident) => {
        #[instrument(ret)]
        pub fn $name($a: u8) -> u8 {
            $a + 1
        }
    };
}

// The async-wrapper shapes, their future made by a fragment.
macro_rules! boxed_expr {
    ($name:ident, $n:ident, $e:expr) => {
        #[instrument(ret)]
        pub fn $name($n: u8) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u8>>> {
            Box::pin($e)
        }
    };
}
macro_rules! boxed_path {
    ($name:ident, $p:path) => {
        #[instrument(ret)]
        pub fn $name(n: u8) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u8>>> {
            $p(async move { n + 1 })
        }
    };
}
macro_rules! block_expr {
    ($name:ident, $n:ident, $e:expr) => {
        #[instrument(ret)]
        pub fn $name($n: u8) -> impl ::std::future::Future<Output = u8> {
            $e
        }
    };
}
macro_rules! inner_fn {
    ($name:ident, $i:item) => {
        impl Counter {
            #[instrument(fields(size = ::std::mem::size_of::<Self>()))]
            pub fn $name(&self) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u32> + '_>> {
                $i
                Box::pin(inner(self))
            }
        }
    };
}
macro_rules! inner_fn_ty {
    ($name:ident, $t:ty) => {
        impl Counter {
            #[instrument(fields(size = ::std::mem::size_of::<Self>()))]
            pub fn $name(&self) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u32> + '_>> {
                async fn inner(_self: &$t) -> u32 {
                    _self.n
                }
                Box::pin(inner(self))
            }
        }
    };
}

// Attribute arguments.
macro_rules! args_literal {
    ($name:ident, $n:literal, $t:literal, $l:literal, $el:literal) => {
        #[instrument(name = $n, target = $t, level = $l, err(level = $el), fields(k = $l))]
        pub fn $name(fail: bool) -> Result<u8, String> {
            if fail { Err("no".into()) } else { Ok(1) }
        }
    };
}
macro_rules! args_bare_literal {
    ($name:ident, $n:literal) => {
        #[instrument($n)]
        pub fn $name() {}
    };
}
macro_rules! args_expr {
    ($name:ident, $n:expr, $l:expr, $p:expr, $f:expr, $v:expr) => {
        #[instrument(name = $n, level = $l, parent = $p, follows_from = $f, fields(v = $v))]
        pub fn $name() {}
    };
}
macro_rules! args_path {
    ($name:ident, $n:path, $t:path, $l:path, $p:path) => {
        #[instrument(name = $n, target = $t, level = $l, parent = $p, err(level = $l))]
        pub fn $name() -> Result<(), u8> {
            Err(3)
        }
    };
}
macro_rules! args_ident {
    ($name:ident, $n:ident, $s:ident, $f:ident) => {
        #[instrument(name = $n, skip($s), fields($f = 1))]
        pub fn $name($s: u8, other: u8) {}
    };
}
macro_rules! args_meta {
    ($name:ident, $($m:meta),*) => {
        #[instrument($($m),*)]
        pub fn $name(a: u8, b: u8) -> Result<u8, u8> {
            if a > b { Err(a) } else { Ok(b) }
        }
    };
}
macro_rules! args_event_meta {
    ($name:ident, $e:meta, $r:meta) => {
        #[instrument(err($e), ret($r))]
        pub fn $name(a: u8) -> Result<u8, u8> {
            if a > 1 { Err(a) } else { Ok(a) }
        }
    };
}
// A `let` statement as `$s` is refused by rustc here ("expected expression, found `let`
// statement"): the field value reaches the event library's `span!` with the statement's
// invisible group inside, and rustc's `macro_rules` matcher does not take it as an
// expression. In a function body the same fragment works (see `body_stmt_item`).
macro_rules! args_ty_block_stmt_item {
    ($name:ident, $t:ty, $b:block, $s:stmt, $i:item) => {
        #[instrument(fields(size = ::std::mem::size_of::<$t>(), b = $b, s = { $s; 2 }, i = { $i seven() }))]
        pub fn $name() {}
    };
}
// An expression fragment keeps its own precedence in a field's value: bare as an operand,
// and inside a group, which goes back to the compiler as it came.
macro_rules! args_expr_operand {
    ($name:ident, $v:expr) => {
        #[instrument(fields(v = $v * 2, n = -$v, b = { $v * 2 }, i = [$v * 2][0], p = ($v * 2)))]
        pub fn $name(x: i32) {}
    };
}
macro_rules! args_pat {
    ($name:ident, $p:pat, $q:pat_param) => {
        #[instrument(skip($p, $q))]
        pub fn $name(a: u8, b: u8, c: u8) {}
    };
}
macro_rules! args_tt {
    ($name:ident, $args:tt) => {
        #[instrument $args]
        pub fn $name(a: u8) -> u8 {
            a
        }
    };
}
macro_rules! args_tts {
    ($name:ident, $($t:tt)*) => {
        #[instrument($($t)*)]
        pub fn $name(a: u8) -> u8 {
            a
        }
    };
}

same! {
    parameter_ident:
        made { param_ident!(f, x); }
        written { #[instrument] pub fn f(x: u32) -> u32 { x } }
        run { f(3); }
    parameter_pat:
        made {
            param_pat!(f, (a, b), (u32, u32));
            param_pat!(g, x, u32);
            param_pat!(h, Point { x, y: ref other }, Point);
            param_pat!(i, &(ref a, mut b), &(String, u8));
        }
        written {
            #[instrument] pub fn f((a, b): (u32, u32)) {}
            #[instrument] pub fn g(x: u32) {}
            #[instrument] pub fn h(Point { x, y: ref other }: Point) {}
            #[instrument] pub fn i(&(ref a, mut b): &(String, u8)) {}
        }
        run { f((1, 2)); g(3); h(Point { x: 4, y: 5 }); i(&("s".into(), 6)); }
    parameter_pat_param:
        made { param_pat_param!(f, (a, [b, ..]), (u8, [u8; 2])); param_pat_param!(g, mut x, String); }
        written {
            #[instrument] pub fn f((a, [b, ..]): (u8, [u8; 2])) {}
            #[instrument] pub fn g(mut x: String) {}
        }
        run { f((1, [2, 3])); g("s".into()); }
    parameter_ty:
        made { param_ty_ref!(f, str); param_ty_ref!(g, &u64); param_ty_ref!(h, Vec<u8>); }
        written {
            #[instrument] pub fn f(x: &str, y: &&str) {}
            #[instrument] pub fn g(x: &&u64, y: &&&u64) {}
            #[instrument] pub fn h(x: &Vec<u8>, y: &&Vec<u8>) {}
        }
        run { f("x", &"y"); g(&&1, &&&2); h(&vec![1], &&vec![2]); }
    parameter_path:
        made { param_path!(f, std::string::String); param_path!(g, Option<u8>); }
        written {
            #[instrument] pub fn f(x: std::string::String) {}
            #[instrument] pub fn g(x: Option<u8>) {}
        }
        run { f("s".into()); g(Some(1)); }
    parameter_lifetime:
        made { param_lifetime!(f, 'a); }
        written { #[instrument] pub fn f<'a>(x: &'a str, y: &'a &'a str) {} }
        run { f("x", &"y"); }
    parameter_tt:
        made { param_tt!(f, (a, b): (u8, bool), c: &str); }
        written { #[instrument] pub fn f((a, b): (u8, bool), c: &str) {} }
        run { f((1, true), "c"); }
    receiver:
        made { receiver!(self, &Self); }
        written {
            impl Counter {
                #[instrument(ret)] pub fn get(self: &Self) -> u32 { self.n }
                #[instrument(skip(self))] pub fn skipped(&self, by: u32) {}
            }
        }
        run { Counter { n: 2 }.get(); Counter { n: 3 }.skipped(4); }
    visibility:
        made { vis_fn!(pub, f); vis_fn!(pub(crate), g); }
        written { #[instrument] pub fn f(a: u8) {} #[instrument] pub(crate) fn g(a: u8) {} }
        run { f(1); g(2); }
    whole_item:
        made { whole_item!(pub fn f(a: u8) -> u8 { a * 2 }); }
        written { #[instrument(ret)] pub fn f(a: u8) -> u8 { a * 2 } }
        run { f(4); }
    attribute_as_meta:
        made { attr_meta!(instrument(ret, level = "debug"), f); }
        written { #[instrument(ret, level = "debug")] pub fn f(a: u8) -> u8 { a } }
        run { f(5); }
    return_ty:
        made {
            ret_ty!(f, a, Option<&'static str>, if a > 1 { Some("big") } else { None });
            ret_ty!(g, a, impl std::fmt::Debug, a);
            ret_ty!(h, a, (u8, bool), (a, true));
        }
        written {
            #[instrument(ret)] pub fn f(a: u8) -> Option<&'static str> { if a > 1 { Some("big") } else { None } }
            #[instrument(ret)] pub fn g(a: u8) -> impl std::fmt::Debug { a }
            #[instrument(ret)] pub fn h(a: u8) -> (u8, bool) { (a, true) }
        }
        run { f(2); f(0); g(1); h(3); }
    return_path_lifetime_tt:
        made { ret_path!(f, std::string::String); ret_lifetime!(g, 'a); ret_tt!(h, u8); }
        written {
            #[instrument(ret)] pub fn f(a: u8) -> std::string::String { a.to_string() }
            #[instrument(ret)] pub fn g<'a>(a: &'a str) -> &'a str { a }
            #[instrument(ret)] pub fn h(a: u8) -> u8 { a }
        }
        run { f(1); g("x"); h(2); }
    body_block:
        made { body_block!(f, a, { let b = a + 1; b * 2 }); }
        written { #[instrument(ret)] pub fn f(a: u8) -> u8 { let b = a + 1; b * 2 } }
        run { f(3); }
    body_expr_ident_literal:
        made { body_expr!(f, a, a * 3 + 1); body_ident!(g, a); body_literal!(h, "lit"); }
        written {
            #[instrument(ret)] pub fn f(a: u8) -> u8 { a * 3 + 1 }
            #[instrument(ret)] pub fn g(a: u8) -> u8 { a + 1 }
            #[instrument(ret)] pub fn h() -> &'static str { "lit" }
        }
        run { f(2); g(3); h(); }
    body_stmt_item:
        made {
            body_stmt!(f, a, kelvo::info!(seen = a));
            body_item!(g, a, fn double(x: u8) -> u8 { x * 2 }, double(a));
        }
        written {
            #[instrument(ret)] pub fn f(a: u8) -> u8 { kelvo::info!(seen = a); a }
            #[instrument(ret)] pub fn g(a: u8) -> u8 { fn double(x: u8) -> u8 { x * 2 } double(a) }
        }
        run { f(1); g(2); }
    async_shapes:
        made {
            boxed_expr!(f, n, async move { n * 2 });
            boxed_path!(g, Box::pin);
            block_expr!(h, n, async move { n + 3 });
        }
        written {
            #[instrument(ret)]
            pub fn f(n: u8) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u8>>> {
                Box::pin(async move { n * 2 })
            }
            #[instrument(ret)]
            pub fn g(n: u8) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u8>>> {
                Box::pin(async move { n + 1 })
            }
            #[instrument(ret)]
            pub fn h(n: u8) -> impl ::std::future::Future<Output = u8> { async move { n + 3 } }
        }
        run { block_on(f(1)); block_on(g(2)); block_on(h(3)); }
    async_inner_function:
        made { inner_fn!(f, async fn inner(_self: &Counter) -> u32 { _self.n }); inner_fn_ty!(g, Counter); }
        written {
            impl Counter {
                #[instrument(fields(size = ::std::mem::size_of::<Self>()))]
                pub fn f(&self) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u32> + '_>> {
                    async fn inner(_self: &Counter) -> u32 { _self.n }
                    Box::pin(inner(self))
                }
                #[instrument(fields(size = ::std::mem::size_of::<Self>()))]
                pub fn g(&self) -> ::std::pin::Pin<Box<dyn ::std::future::Future<Output = u32> + '_>> {
                    async fn inner(_self: &Counter) -> u32 { _self.n }
                    Box::pin(inner(self))
                }
            }
        }
        run { block_on(Counter { n: 7 }.f()); block_on(Counter { n: 8 }.g()); }
    arguments_literal:
        made { args_literal!(f, "lit_name", "lit_target", "debug", "warn"); args_bare_literal!(g, "bare"); }
        written {
            #[instrument(name = "lit_name", target = "lit_target", level = "debug", err(level = "warn"), fields(k = "debug"))]
            pub fn f(fail: bool) -> Result<u8, String> { if fail { Err("no".into()) } else { Ok(1) } }
            #[instrument("bare")] pub fn g() {}
        }
        run { let _ = f(true); let _ = f(false); g(); }
    arguments_literal_integer_level:
        made { args_literal!(f, "n", "t", 2, 5); }
        written {
            #[instrument(name = "n", target = "t", level = 2, err(level = 5), fields(k = 2))]
            pub fn f(fail: bool) -> Result<u8, String> { if fail { Err("no".into()) } else { Ok(1) } }
        }
        run { let _ = f(true); }
    arguments_expr:
        made { args_expr!(f, "expr_name", "warn", None, std::iter::empty::<kelvo::Id>(), 1 + 2); }
        written {
            #[instrument(name = "expr_name", level = "warn", parent = None, follows_from = std::iter::empty::<kelvo::Id>(), fields(v = 1 + 2))]
            pub fn f() {}
        }
        run { let outer = kelvo::info_span!("outer"); let _e = outer.enter(); f(); }
    arguments_path:
        made { args_path!(f, NAME, TARGET, Level::DEBUG, None); }
        written {
            #[instrument(name = NAME, target = TARGET, level = Level::DEBUG, parent = None, err(level = Level::DEBUG))]
            pub fn f() -> Result<(), u8> { Err(3) }
        }
        run { let _ = f(); }
    arguments_ident:
        made { args_ident!(f, NAME, secret, extra); }
        written { #[instrument(name = NAME, skip(secret), fields(extra = 1))] pub fn f(secret: u8, other: u8) {} }
        run { f(1, 2); }
    arguments_meta:
        made { args_meta!(f, name = "m", target = "t", level = "trace", skip(b), err(Debug), ret, fields(c = 3)); }
        written {
            #[instrument(name = "m", target = "t", level = "trace", skip(b), err(Debug), ret, fields(c = 3))]
            pub fn f(a: u8, b: u8) -> Result<u8, u8> { if a > b { Err(a) } else { Ok(b) } }
        }
        run { let _ = f(1, 2); let _ = f(3, 2); }
    arguments_meta_skip_all:
        made { args_meta!(f, skip_all, follows_from = std::iter::empty::<kelvo::Id>()); }
        written {
            #[instrument(skip_all, follows_from = std::iter::empty::<kelvo::Id>())]
            pub fn f(a: u8, b: u8) -> Result<u8, u8> { if a > b { Err(a) } else { Ok(b) } }
        }
        run { let _ = f(1, 2); }
    arguments_event_meta:
        made { args_event_meta!(f, level = "warn", Display); args_event_meta!(g, Debug, level = "debug"); }
        written {
            #[instrument(err(level = "warn"), ret(Display))]
            pub fn f(a: u8) -> Result<u8, u8> { if a > 1 { Err(a) } else { Ok(a) } }
            #[instrument(err(Debug), ret(level = "debug"))]
            pub fn g(a: u8) -> Result<u8, u8> { if a > 1 { Err(a) } else { Ok(a) } }
        }
        run { let _ = f(1); let _ = f(2); let _ = g(1); let _ = g(2); }
    arguments_ty_block_stmt_item:
        made { args_ty_block_stmt_item!(f, (u8, u32), { 1 + 1 }, drop(String::new()), fn seven() -> u8 { 7 }); }
        written {
            #[instrument(fields(size = ::std::mem::size_of::<(u8, u32)>(), b = { 1 + 1 }, s = { drop(String::new()); 2 }, i = { fn seven() -> u8 { 7 } seven() }))]
            pub fn f() {}
        }
        run { f(); }
    arguments_expr_operand:
        made { args_expr_operand!(f, 1 + 2); args_expr_operand!(g, x + 2); }
        written {
            #[instrument(fields(v = (1 + 2) * 2, n = -(1 + 2), b = { (1 + 2) * 2 }, i = [(1 + 2) * 2][0], p = ((1 + 2) * 2)))]
            pub fn f(x: i32) {}
            #[instrument(fields(v = (x + 2) * 2, n = -(x + 2), b = { (x + 2) * 2 }, i = [(x + 2) * 2][0], p = ((x + 2) * 2)))]
            pub fn g(x: i32) {}
        }
        run { f(1); g(1); }
    arguments_pat:
        made { args_pat!(f, a, b); }
        written { #[instrument(skip(a, b))] pub fn f(a: u8, b: u8, c: u8) {} }
        run { f(1, 2, 3); }
    arguments_tt:
        made {
            args_tt!(f, (ret, level = "debug", fields(x = 1)));
            args_tts!(g, name = "g2", skip(a), ret(Display));
        }
        written {
            #[instrument(ret, level = "debug", fields(x = 1))] pub fn f(a: u8) -> u8 { a }
            #[instrument(name = "g2", skip(a), ret(Display))] pub fn g(a: u8) -> u8 { a }
        }
        run { f(1); g(2); }
}

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;
pub use executor::block_on;
