//! A function body that `#[instrument]` sends unlisted (one record for all its
//! tokens, which the engine hands back whole) expands exactly as when it is
//! listed token by token: the same trees at the same spans. Bodies the engine
//! reads (a future built by hand, inner attributes) go listed.
#![allow(dead_code, unused_variables, unused_doc_comments, clippy::all)]

use kelvo_echo::instrument_both_ways;

struct Conn {
    n: u8,
}

impl Conn {
    #[instrument_both_ways(skip(self), fields(n = self.n))]
    fn method(&mut self, by: u8) -> &mut u8 {
        self.n += by;
        &mut self.n
    }
}

#[instrument_both_ways]
fn plain(a: u32, b: &str) -> u32 {
    let c = a + b.len() as u32;
    c * 2
}

#[instrument_both_ways(err, ret, level = "debug")]
fn results(x: u8) -> Result<u8, String> {
    if x > 1 {
        Ok(x)
    } else {
        Err(format!("{} is too small", x))
    }
}

#[instrument_both_ways(ret)]
async fn awaits(x: u8) -> u8 {
    std::future::ready(x).await + 1
}

#[instrument_both_ways]
fn generic<'a, T: std::fmt::Debug + Clone>(t: &'a T) -> impl std::fmt::Debug + 'a
where
    T: 'a,
{
    let r#type = t;
    r#type.clone()
}

#[instrument_both_ways(name = "named", target = "t", skip_all)]
pub(crate) unsafe extern "C" fn c_abi(x: i32) -> i32 {
    x.wrapping_mul(3)
}

#[instrument_both_ways]
const fn refused() -> u8 {
    1
}

#[instrument_both_ways]
fn builds_a_future() -> std::pin::Pin<Box<dyn std::future::Future<Output = u8>>> {
    Box::pin(async move { 1 })
}

#[instrument_both_ways]
fn async_in_a_string() -> &'static str {
    "async"
}

#[instrument_both_ways]
fn inner_attribute() {
    #![allow(unused)]
    let x = 1;
}

#[instrument_both_ways]
fn documented_statement() {
    /// a statement's doc
    let x = 1;
}

#[instrument_both_ways]
fn empty() {}

// Fragments of a declarative macro: an expression in the braces (an invisible
// group inside the body) and a whole body (the body an invisible group).
macro_rules! fragments {
    ($e:expr, $b:block) => {
        #[instrument_both_ways]
        fn expr_fragment(v: u8) -> u8 {
            $e * v
        }

        #[instrument_both_ways]
        fn block_fragment(v: u8) -> u8 $b
    };
}
fragments!(1 + 2, { 7 });

// `fn seven() -> u8` (the six trees from record 0), then a new group around
// a reference to the body's unlisted contents (record 8), not a contents
// reference: the shim hands back the body's stream there too.
#[kelvo_echo::answer(
    75, 76, 86, 79, 3, 6, 0, 0, 0, 0, 6, 0, 0, 0, 4, 1, 6, 8, 0, 0, 0, 1, 0, 0, 0, 5
)]
fn seven() -> u8 {
    let x = 3;
    x + 4
}

#[test]
fn a_reference_to_unlisted_contents_is_the_body() {
    assert_eq!(seven(), 7);
}

#[test]
fn unlisted_bodies_expand_as_listed_ones() {
    let cases: &[(&str, (bool, &str, &str), bool)] = &[
        ("method", Conn::METHOD, true),
        ("plain", PLAIN, true),
        ("results", RESULTS, true),
        ("awaits", AWAITS, true),
        ("generic", GENERIC, true),
        ("c_abi", C_ABI, true),
        ("refused", REFUSED, true),
        ("expr_fragment", EXPR_FRAGMENT, true),
        ("builds_a_future", BUILDS_A_FUTURE, false),
        ("async_in_a_string", ASYNC_IN_A_STRING, false),
        ("inner_attribute", INNER_ATTRIBUTE, false),
        ("documented_statement", DOCUMENTED_STATEMENT, false),
        ("empty", EMPTY, false),
        ("block_fragment", BLOCK_FRAGMENT, false),
    ];
    for &(name, (unlisted, listed, sent), want_unlisted) in cases {
        assert_eq!(unlisted, want_unlisted, "{}: sent unlisted", name);
        assert!(!listed.contains("internal error"), "{}: {}", name, listed);
        assert_eq!(sent, listed, "{}", name);
    }
}
