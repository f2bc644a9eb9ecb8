// The synchronous forms: the plain span, then the closure under `ret`, `err` or both,
// with their levels and formatting modes; the signature is reprinted as written.
use kelvo::instrument;

#[instrument]
fn empty() {}

#[instrument]
fn plain(x: u32, y: Vec<u8>) -> usize {
    kelvo::info!("inside");
    y.len() + x as usize
}

#[instrument(level = "debug")]
fn at_debug() {}

#[instrument(level = 5, name = "renamed", target = "app::db")]
fn by_number() {}

#[instrument(level = kelvo::Level::WARN, "bare_name")]
fn by_path() {}

#[instrument]
fn r#match() {}

#[instrument(ret)]
fn with_ret(n: u8) -> Option<u8> {
    n.checked_add(1)
}

#[instrument(level = "warn", ret(Display))]
fn ret_display_at_the_span_level(n: u8) -> u8 {
    n
}

#[instrument(ret(Display, level = "trace"))]
fn ret_display_at_trace(n: u8) -> u8 {
    n
}

#[instrument(err)]
fn with_err(fail: bool) -> Result<u8, String> {
    if fail {
        Err(String::from("boom"))
    } else {
        Ok(1)
    }
}

#[instrument(level = "debug", err(Debug))]
fn err_debug(fail: bool) -> Result<(), std::fmt::Error> {
    if fail {
        Err(std::fmt::Error)
    } else {
        Ok(())
    }
}

#[instrument(err(level = "warn"), ret)]
fn both(fail: bool) -> Result<u8, String> {
    if fail {
        return Err("early".to_string());
    }
    Ok(7)
}

#[instrument(target = "app::db", err(Display), ret(Debug))]
fn both_with_a_target(fail: bool) -> Result<u8, String> {
    with_err(fail)
}

// The fake return's type: as written, or `_` where it holds `impl Trait` or is `!`.
#[instrument(skip_all)]
fn generic<'a, T: Copy, const N: usize>(x: &'a [T; N], extra: u8,) -> Option<&'a T>
where
    T: std::fmt::Debug,
{
    let _ = extra;
    x.first()
}

#[instrument]
fn opaque(n: u8) -> impl Iterator<Item = u8> {
    0..n
}

#[instrument]
fn boxed_opaque() -> Box<impl Fn() -> u8> {
    Box::new(|| 3)
}

#[instrument(ret)]
fn never(message: &str) -> ! {
    panic!("{}", message)
}

// Attributes and qualifiers stay; the body's inner attributes go first.
#[inline]
#[must_use]
#[instrument]
pub(crate) unsafe extern "C" fn qualified() -> u8 {
    #![allow(unused_unsafe)]
    unsafe { 1 }
}

// `t.0.1` is one literal after the dot: the body keeps it as written.
#[instrument(ret)]
fn nested_index(t: ((u8, u8), u8)) -> u8 {
    t.0.1
}

pub fn run() {
    empty();
    assert_eq!(plain(3, vec![1, 2]), 5);
    at_debug();
    by_number();
    by_path();
    r#match();
    assert_eq!(with_ret(255), None);
    assert_eq!(with_ret(1), Some(2));
    assert_eq!(ret_display_at_the_span_level(4), 4);
    assert_eq!(ret_display_at_trace(5), 5);
    assert_eq!(with_err(false), Ok(1));
    assert_eq!(with_err(true), Err("boom".to_string()));
    assert_eq!(err_debug(true), Err(std::fmt::Error));
    assert_eq!(err_debug(false), Ok(()));
    assert_eq!(both(false), Ok(7));
    assert_eq!(both(true), Err("early".to_string()));
    assert_eq!(both_with_a_target(true), Err("boom".to_string()));
    assert_eq!(generic(&[4, 5], 0), Some(&4));
    assert_eq!(opaque(3).sum::<u8>(), 3);
    assert_eq!(boxed_opaque()(), 3);
    assert!(std::panic::catch_unwind(|| never("stop")).is_err());
    assert_eq!(unsafe { qualified() }, 1);
    assert_eq!(nested_index(((1, 2), 3)), 2);
}
