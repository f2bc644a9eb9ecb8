//! The code that `#[instrument]` generates, written out by hand: every body
//! template, synchronous and asynchronous, with and without the result
//! events, must compile against this library and record what it says.

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;
#[allow(dead_code)]
#[path = "support/values.rs"]
mod values;

use executor::{block_on, yield_now};
use kelvo::collect::Collector;
use kelvo::{subscriber, FieldValue, Level};
use values::{debug, display};

// #[instrument] fn plain(x: u32, y: Vec<u8>) -> usize, whole, with the
// never-executed return and the (empty) warnings block.
fn plain(x: u32, y: Vec<u8>) -> usize {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __kelvo_attr_span;
        let __kelvo_attr_guard;
        if ::kelvo::level_enabled!(::kelvo::Level::INFO)
            || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, { true } else { false })
        {
            __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "plain", x = x, y = ::kelvo::field::debug(&y),);
            __kelvo_attr_guard = __kelvo_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __kelvo_attr_fake_return: usize = loop {};
                return __kelvo_attr_fake_return;
            }
            {
                ::kelvo::info!("inside");
                y.len() + x as usize
            }
        }
    }
}

// ret, at the span's level DEBUG
fn with_ret(n: u8) -> Option<u8> {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::DEBUG)
        || ::kelvo::if_log_enabled!(::kelvo::Level::DEBUG, { true } else { false })
    {
        __kelvo_attr_span =
            ::kelvo::span!(target: module_path!(), ::kelvo::Level::DEBUG, "with_ret", n = n,);
        __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    let x = ::core::option::Option::None.unwrap_or_else(move || n.checked_add(1));
    ::kelvo::event!(target: module_path!(), ::kelvo::Level::DEBUG, return = ?x);
    x
}

// err, with a parent and a target
fn with_err(parent: &kelvo::Span, fail: bool) -> Result<u8, String> {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::INFO)
        || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, { true } else { false })
    {
        __kelvo_attr_span = ::kelvo::span!(target: "app::db", parent: parent, ::kelvo::Level::INFO, "with_err", parent = ::kelvo::field::debug(&parent), fail = fail,);
        __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match ::core::option::Option::None.unwrap_or_else(move || {
        if fail {
            Err(String::from("boom"))
        } else {
            Ok(1)
        }
    }) {
        #[allow(clippy::unit_arg)]
        Ok(x) => Ok(x),
        Err(e) => {
            ::kelvo::event!(target: "app::db", ::kelvo::Level::ERROR, error = %e);
            Err(e)
        }
    }
}

// err(Debug, level = "warn"), ret(Display), and follows_from
fn with_both(prev: &[kelvo::Id], fail: bool) -> Result<u8, std::fmt::Error> {
    let __kelvo_attr_span;
    let __kelvo_attr_guard;
    if ::kelvo::level_enabled!(::kelvo::Level::INFO)
        || ::kelvo::if_log_enabled!(::kelvo::Level::INFO, { true } else { false })
    {
        __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "with_both", prev = ::kelvo::field::debug(&prev), fail = fail,);
        for cause in prev {
            __kelvo_attr_span.follows_from(cause);
        }
        __kelvo_attr_guard = __kelvo_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match ::core::option::Option::None.unwrap_or_else(move || {
        if fail {
            Err(std::fmt::Error)
        } else {
            Ok(7)
        }
    }) {
        #[allow(clippy::unit_arg)]
        Ok(x) => {
            ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = %x);
            Ok(x)
        }
        Err(e) => {
            ::kelvo::event!(target: module_path!(), ::kelvo::Level::WARN, error = ?e);
            Err(e)
        }
    }
}

#[test]
fn synchronous_forms_record_span_events_and_order() {
    let (c, _guard) = Collector::scoped();

    assert_eq!(plain(3, vec![1, 2]), 5);
    let span = c.span("plain");
    assert_eq!(span.level, Level::INFO);
    assert_eq!(span.target, module_path!());
    assert_eq!(span.field("x"), Some(&FieldValue::Uint(3)));
    assert_eq!(span.field("y"), Some(&debug("[1, 2]")));
    assert_eq!(
        c.timeline(),
        [
            "new plain",
            "enter plain",
            "event INFO message=inside",
            "exit plain",
            "close plain"
        ]
    );
    assert_eq!(c.events()[0].parent, Some(span.id));

    assert_eq!(with_ret(255), None);
    let ret = c.events().pop().unwrap();
    assert_eq!(
        (ret.level, ret.field("return")),
        (Level::DEBUG, Some(&debug("None")))
    );
    assert_eq!(ret.parent, Some(c.span("with_ret").id));

    let outer = kelvo::info_span!("outer");
    assert_eq!(with_err(&outer, false), Ok(1));
    assert_eq!(with_err(&outer, true), Err("boom".to_string()));
    let err_spans: Vec<_> = c
        .spans()
        .into_iter()
        .filter(|s| s.name == "with_err")
        .collect();
    assert_eq!(err_spans.len(), 2);
    assert!(err_spans
        .iter()
        .all(|s| s.parent == outer.id() && s.target == "app::db"));
    let err = c.events().pop().unwrap();
    assert_eq!((err.level, err.target.as_str()), (Level::ERROR, "app::db"));
    assert_eq!(err.field("error"), Some(&display("boom")));
    assert_eq!(err.parent, Some(err_spans[1].id));

    let before = c.events().len();
    assert_eq!(with_both(&[outer.id().unwrap()], false), Ok(7));
    assert_eq!(with_both(&[], true), Err(std::fmt::Error));
    let events = c.events()[before..].to_vec();
    assert_eq!(events[0].field("return"), Some(&display("7")));
    assert_eq!(
        (events[1].level, events[1].field("error")),
        (Level::WARN, Some(&debug("Error")))
    );
    let both: Vec<_> = c
        .spans()
        .into_iter()
        .filter(|s| s.name == "with_both")
        .collect();
    assert_eq!(both[0].follows_from, vec![outer.id().unwrap()]);
    assert!(both[1].follows_from.is_empty());
    assert!(both.iter().all(|s| s.closed));
}

#[test]
fn a_disabled_level_makes_no_span_and_the_body_still_runs() {
    let c = Collector::with_min_level(Level::WARN);
    let _guard = subscriber::set_default(c.clone());
    assert_eq!(plain(1, vec![]), 1);
    assert_eq!(with_ret(1), Some(2));
    assert!(c.spans().is_empty());
    assert!(c.timeline().is_empty(), "{:?}", c.timeline());
}

// async fn a1(n: u32) -> u32
async fn a1(n: u32) -> u32 {
    let __kelvo_attr_span =
        ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "a1", n = n,);
    let __kelvo_instrument_future = async move {
        yield_now().await;
        ::kelvo::info!("resumed");
        n * 2
    };
    if !__kelvo_attr_span.is_disabled() {
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
        __kelvo_instrument_future.await
    }
}

// ret
async fn a2(n: u32) -> u32 {
    let __kelvo_attr_span =
        ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "a2", n = n,);
    let __kelvo_instrument_future = async move {
        let x = async move { a1(n).await + 1 }.await;
        ::kelvo::event!(target: module_path!(), ::kelvo::Level::INFO, return = ?x);
        x
    };
    if !__kelvo_attr_span.is_disabled() {
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
        __kelvo_instrument_future.await
    }
}

// err, with follows_from
async fn a3(prev: &[kelvo::Span], fail: bool) -> Result<(), String> {
    let __kelvo_attr_span = ::kelvo::span!(target: module_path!(), ::kelvo::Level::INFO, "a3", prev = ::kelvo::field::debug(&prev), fail = fail,);
    let __kelvo_instrument_future = async move {
        match async move {
            yield_now().await;
            if fail {
                Err("bad".to_string())
            } else {
                Ok(())
            }
        }
        .await
        {
            #[allow(clippy::unit_arg)]
            Ok(x) => Ok(x),
            Err(e) => {
                ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = %e);
                Err(e)
            }
        }
    };
    if !__kelvo_attr_span.is_disabled() {
        for cause in prev {
            __kelvo_attr_span.follows_from(cause);
        }
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
        __kelvo_instrument_future.await
    }
}

// err and ret, at WARN
async fn a4(fail: bool) -> Result<u8, String> {
    let __kelvo_attr_span =
        ::kelvo::span!(target: module_path!(), ::kelvo::Level::WARN, "a4", fail = fail,);
    let __kelvo_instrument_future = async move {
        let __match_scrutinee = async move {
            if fail {
                Err("no".to_string())
            } else {
                Ok(4)
            }
        }
        .await;
        match __match_scrutinee {
            #[allow(clippy::unit_arg)]
            Ok(x) => {
                ::kelvo::event!(target: module_path!(), ::kelvo::Level::WARN, return = ?x);
                Ok(x)
            }
            Err(e) => {
                ::kelvo::event!(target: module_path!(), ::kelvo::Level::ERROR, error = %e);
                Err(e)
            }
        }
    };
    if !__kelvo_attr_span.is_disabled() {
        ::kelvo::Instrument::instrument(__kelvo_instrument_future, __kelvo_attr_span).await
    } else {
        __kelvo_instrument_future.await
    }
}

#[test]
fn asynchronous_forms_enter_the_span_around_every_poll() {
    let (c, _guard) = Collector::scoped();

    assert_eq!(block_on(a2(5)), 11);
    let (a1, a2) = (c.span("a1"), c.span("a2"));
    assert_eq!(a1.parent, Some(a2.id));
    assert_eq!(a1.field("n"), Some(&FieldValue::Uint(5)));
    // a1 yields once, so both spans are entered twice, a1 inside a2.
    assert_eq!(
        c.timeline(),
        [
            "new a2",
            "enter a2",
            "new a1",
            "enter a1",
            "exit a1",
            "exit a2",
            "enter a2",
            "enter a1",
            "event INFO message=resumed",
            "exit a1",
            "close a1",
            "event INFO return=11",
            "exit a2",
            "close a2",
        ]
    );
    assert_eq!(c.events()[1].field("return"), Some(&debug("11")));
}

#[test]
fn asynchronous_result_events_and_follows_from() {
    let (c, _guard) = Collector::scoped();
    let prev = kelvo::info_span!("prev");

    assert_eq!(
        block_on(a3(std::slice::from_ref(&prev), true)),
        Err("bad".to_string())
    );
    assert_eq!(c.span("a3").follows_from, vec![prev.id().unwrap()]);
    let err = c.events().pop().unwrap();
    assert_eq!(
        (err.level, err.field("error")),
        (Level::ERROR, Some(&display("bad")))
    );
    assert_eq!(err.parent, Some(c.span("a3").id));

    assert_eq!(block_on(a4(false)), Ok(4));
    assert_eq!(block_on(a4(true)), Err("no".to_string()));
    let events = c.events();
    let n = events.len();
    assert_eq!(
        (events[n - 2].level, events[n - 2].field("return")),
        (Level::WARN, Some(&debug("4")))
    );
    assert_eq!(
        (events[n - 1].level, events[n - 1].field("error")),
        (Level::ERROR, Some(&display("no")))
    );
}

#[test]
fn asynchronous_forms_without_a_subscriber_run_bare() {
    let c = Collector::with_min_level(Level::ERROR);
    let _guard = subscriber::set_default(c.clone());
    assert_eq!(block_on(a4(false)), Ok(4));
    assert_eq!(block_on(a2(1)), 3);
    assert!(c.timeline().is_empty(), "{:?}", c.timeline());
}

// Borrows returned from the body under `err` and `ret`: the body's closure is
// called once, so a reborrow of a captured `&mut self` may leave it, as it may
// leave the same function without the attribute.
#[derive(Debug)]
struct Counter {
    n: u32,
}

impl Counter {
    #[kelvo::instrument(ret)]
    fn first_mut(&mut self) -> &mut u32 {
        &mut self.n
    }

    #[kelvo::instrument(ret(Display), skip(self))]
    fn first(&self) -> &u32 {
        &self.n
    }

    // `?` and an early `return` leave the closure, not the function: the events still follow.
    #[kelvo::instrument(err, ret)]
    fn bump(&mut self, by: &str) -> Result<&mut u32, std::num::ParseIntError> {
        let k: u32 = by.parse()?;
        if k == 0 {
            return Ok(&mut self.n);
        }
        self.n += k;
        Ok(&mut self.n)
    }

    #[kelvo::instrument(err(Debug))]
    fn positive(&self) -> Result<&u32, &'static str> {
        if self.n == 0 {
            return Err("zero");
        }
        Ok(&self.n)
    }
}

#[test]
fn borrows_of_the_receiver_are_returned_through_err_and_ret() {
    let (c, _guard) = Collector::scoped();
    let mut counter = Counter { n: 0 };
    assert_eq!(counter.positive(), Err("zero"));
    *counter.first_mut() += 2;
    assert_eq!(*counter.first(), 2);
    assert_eq!(counter.bump("x").map(|n| *n), Err("x".parse::<u32>().unwrap_err()));
    assert_eq!(counter.bump("0").map(|n| *n), Ok(2));
    *counter.bump("3").unwrap() += 1;
    assert_eq!(counter.positive(), Ok(&6));

    let recorded: Vec<(String, FieldValue)> = c
        .events()
        .iter()
        .map(|e| {
            let (name, value) = e.fields.iter().next().unwrap();
            (name.to_string(), value.clone())
        })
        .collect();
    let expected = [
        ("error", debug("\"zero\"")),
        ("return", debug("0")),
        ("return", display("2")),
        ("error", display("invalid digit found in string")),
        ("return", debug("2")),
        ("return", debug("5")),
    ];
    let expected: Vec<(String, FieldValue)> = expected.iter().map(|(n, v)| (n.to_string(), v.clone())).collect();
    assert_eq!(recorded, expected);
    assert_eq!(c.span("first_mut").field("self"), Some(&debug("Counter { n: 0 }")));
}
