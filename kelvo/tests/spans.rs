//! Span behaviour: the current span, parents, closing, records, causes,
//! instrumented futures and scoped subscribers.

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;

use executor::{block_on, join, yield_now};
use kelvo::collect::Collector;
use kelvo::{field, info_span, subscriber, FieldValue, Id, Instrument, Level, Span};

#[test]
fn entered_spans_are_current_and_parent_what_is_made_inside() {
    let (c, _guard) = Collector::scoped();
    assert!(Span::current().is_disabled());
    let a = info_span!("a");
    let b = info_span!(parent: &a, "b");
    let ga = a.enter();
    let inner = info_span!("inner");
    assert_eq!(Span::current().id(), a.id());
    let gb = b.enter();
    assert_eq!(Span::current().id(), b.id());
    // Guards dropped out of order each remove their own entry.
    drop(ga);
    assert_eq!(Span::current().id(), b.id());
    drop(gb);
    assert!(Span::current().is_disabled());
    assert_eq!(c.name_of(c.span("inner").parent).as_deref(), Some("a"));
    assert_eq!(c.name_of(c.span("b").parent).as_deref(), Some("a"));
    assert_eq!(inner.in_scope(|| Span::current().id()), inner.id());
    assert!(Span::current().is_disabled());
}

#[test]
fn a_span_closes_when_its_last_handle_goes() {
    let (c, _guard) = Collector::scoped();
    let span = info_span!("shared");
    let copy = span.clone();
    let entered_by_copy = copy.clone();
    let guard = entered_by_copy.enter();
    drop(span);
    drop(copy);
    assert!(!c.span("shared").closed);
    drop(guard);
    drop(entered_by_copy);
    assert!(c.span("shared").closed);
    assert_eq!(
        c.timeline(),
        ["new shared", "enter shared", "exit shared", "close shared"]
    );
}

#[test]
fn handles_dropped_on_many_threads_at_once_close_the_span_once() {
    let (c, _guard) = Collector::scoped();
    for round in 0..20 {
        let span = info_span!("shared", round = round);
        let barrier = std::sync::Barrier::new(8);
        std::thread::scope(|s| {
            for _ in 0..8 {
                let (copy, barrier) = (span.clone(), &barrier);
                s.spawn(move || {
                    barrier.wait();
                    drop(copy.enter());
                    drop(copy);
                });
            }
        });
        assert!(!c.spans().last().unwrap().closed);
        drop(span);
        assert!(c.spans().last().unwrap().closed);
    }
    let timeline = c.timeline();
    let count = |what: &str| timeline.iter().filter(|t| *t == what).count();
    assert_eq!(count("close shared"), 20);
    assert_eq!(count("enter shared"), 160);
}

// Entries on the thread that made a span are counted apart from its
// handles. A guard that is forgotten leaves its entry behind: the span then
// stays open and current, whichever thread drops the last handle, and what
// `Span::current` gives for it is a working handle.
#[test]
fn a_forgotten_guard_keeps_its_span_open_and_current() {
    let (c, _guard) = Collector::scoped();
    let here = info_span!("here");
    std::mem::forget(here.enter());
    drop(here);
    let elsewhere = info_span!("elsewhere");
    std::mem::forget(elsewhere.enter());
    let copy = elsewhere.clone();
    drop(elsewhere);
    std::thread::scope(|s| {
        s.spawn(move || drop(copy));
    });
    assert!(!c.span("here").closed && !c.span("elsewhere").closed);
    let current = Span::current();
    assert_eq!(c.name_of(current.id()).as_deref(), Some("elsewhere"));
    current.record("late", 1u8);
    current.in_scope(|| kelvo::info!("inside"));
    drop(current);
    assert!(!c.span("elsewhere").closed);
    assert_eq!(
        c.name_of(c.events()[0].parent).as_deref(),
        Some("elsewhere")
    );
}

// The thread that made a span enters it while others enter, clone and drop
// it: it closes once, after the last of them.
#[test]
fn a_span_entered_by_its_maker_and_by_others_at_once_closes_once() {
    let (c, _guard) = Collector::scoped();
    for round in 0..20 {
        let span = info_span!("shared", round = round);
        let barrier = std::sync::Barrier::new(5);
        std::thread::scope(|s| {
            for _ in 0..4 {
                let (copy, barrier) = (span.clone(), &barrier);
                s.spawn(move || {
                    barrier.wait();
                    for _ in 0..50 {
                        let again = copy.clone();
                        drop(again.enter());
                    }
                    drop(copy);
                });
            }
            barrier.wait();
            for _ in 0..50 {
                let _entered = span.enter();
                assert_eq!(Span::current().id(), span.id());
            }
        });
        let moved = span.clone();
        drop(span);
        assert!(!c.spans().last().unwrap().closed);
        std::thread::scope(|s| {
            s.spawn(move || drop(moved.entered()));
        });
        assert!(c.spans().last().unwrap().closed);
    }
    let timeline = c.timeline();
    let count = |what: &str| timeline.iter().filter(|t| *t == what).count();
    assert_eq!(count("close shared"), 20);
    assert_eq!(count("enter shared"), 20 * 251);
}

// A closed span's memory serves the next span made on the thread that
// closed it: spans open together, or closed on another thread than the
// one that made them, must still never share it.
#[test]
fn spans_made_after_others_closed_keep_their_own_ids_and_close_alone() {
    let (c, _guard) = Collector::scoped();
    drop(info_span!("first"));
    let second = info_span!("second");
    let third = info_span!("third");
    assert_ne!(second.id(), third.id());
    let (moved, there) = (info_span!("moved"), c.clone());
    let from_there = std::thread::scope(|s| {
        s.spawn(move || {
            drop(moved);
            subscriber::with_default(there, || info_span!("made there"))
        })
        .join()
        .unwrap()
    });
    drop(second);
    assert!(!c.span("third").closed);
    assert_eq!(Span::current().id(), None);
    let entered = third.enter();
    assert_eq!(Span::current().id(), third.id());
    drop(entered);
    drop(third);
    drop(from_there);
    assert_eq!(
        c.timeline(),
        [
            "new first",
            "close first",
            "new second",
            "new third",
            "new moved",
            "close moved",
            "new made there",
            "close second",
            "enter third",
            "exit third",
            "close third",
            "close made there",
        ]
    );
}

#[test]
fn records_fill_declared_fields_and_add_new_ones() {
    let (c, _guard) = Collector::scoped();
    let span = info_span!("job", total = field::Empty, kept = 1);
    span.record("total", 5u8)
        .record("extra", field::display("x"));
    span.record("r#type", "t");
    let job = c.span("job");
    assert_eq!(job.fields.names(), ["total", "kept", "extra", "type"]);
    assert_eq!(job.field("total"), Some(&FieldValue::Uint(5)));
    assert_eq!(job.field("extra"), Some(&FieldValue::Display("x".into())));
    // A disabled span ignores records and causes.
    Span::none().record("total", 1).follows_from(&span);
}

#[test]
fn follows_from_takes_every_form_of_cause() {
    let (c, _guard) = Collector::scoped();
    let (a, b) = (info_span!("a"), info_span!("b"));
    let ids = vec![a.id().unwrap(), b.id().unwrap()];
    let span = info_span!("effect");
    for cause in [&a, &b] {
        span.follows_from(cause);
    }
    for cause in &ids {
        span.follows_from(cause);
    }
    span.follows_from(a.id()).follows_from(b.clone());
    span.follows_from(Span::none());
    let (a, b) = (a.id().unwrap(), b.id().unwrap());
    assert_eq!(c.span("effect").follows_from, vec![a, b, a, b, a, b]);
}

#[test]
fn instrumented_futures_keep_their_spans_apart_when_interleaved() {
    let (c, _guard) = Collector::scoped();
    let task = |name: &'static str| {
        async move {
            kelvo::info!(step = 1);
            yield_now().await;
            kelvo::info!(step = 2);
            name
        }
        .instrument(kelvo::info_span!(parent: None, "task", name))
    };
    let outer = info_span!("outer");
    let both = join(task("x"), task("y"));
    let results = block_on(::kelvo::Instrument::instrument(both, outer.clone()));
    assert_eq!(results, ("x", "y"));
    let spans = c.spans();
    let name_of_parent = |e: &kelvo::collect::EventRecord| {
        let span = spans.iter().find(|s| Some(s.id) == e.parent).unwrap();
        span.field("name").cloned()
    };
    let parents: Vec<_> = c.events().iter().map(name_of_parent).collect();
    let x = Some(FieldValue::Str("x".into()));
    let y = Some(FieldValue::Str("y".into()));
    assert_eq!(parents, [x.clone(), y.clone(), x, y]);

    // A future made inside a span can take that span along.
    let current = outer.in_scope(|| async { Span::current().id() }.in_current_span());
    assert_eq!(current.span().id(), outer.id());
    assert_eq!(block_on(current), outer.id());
}

#[test]
fn scoped_subscribers_nest_and_do_not_mix_parents() {
    let first = Collector::new();
    let second = Collector::new();
    let guard = subscriber::set_default(first.clone());
    let a = info_span!("a");
    let _in_a = a.enter();
    subscriber::with_default(second.clone(), || {
        // `a` belongs to the other subscriber: it is no parent here.
        let b = info_span!("b");
        assert_eq!(second.span("b").parent, None);
        assert_eq!(b.id(), Some(Id::from_u64(1)));
    });
    let c = info_span!("c");
    drop(c);
    assert_eq!(first.span("c").parent, a.id());
    assert_eq!(first.spans().len(), 2);
    assert_eq!(second.spans().len(), 1);
    drop(guard);
    assert!(info_span!("after").is_disabled());
}

#[test]
fn other_threads_do_not_see_a_scoped_subscriber() {
    let (c, _guard) = Collector::scoped();
    let seen = std::thread::spawn(|| kelvo::level_enabled!(Level::ERROR))
        .join()
        .unwrap();
    assert!(!seen);
    assert!(kelvo::level_enabled!(Level::ERROR));
    assert!(c.spans().is_empty());
}

#[test]
fn scoped_guards_dropped_in_any_order_leave_the_newest_live_one_current() {
    let orders = [
        [0, 1, 2],
        [0, 2, 1],
        [1, 0, 2],
        [1, 2, 0],
        [2, 0, 1],
        [2, 1, 0],
    ];
    for order in orders {
        // Each at its own level, so that the process-wide level follows too.
        let levels = [Level::INFO, Level::TRACE, Level::WARN];
        let collectors: Vec<Collector> = levels
            .iter()
            .map(|l| Collector::new().with_min_level(*l))
            .collect();
        let mut guards: Vec<Option<subscriber::DefaultGuard>> = collectors
            .iter()
            .map(|c| Some(subscriber::set_default(c.clone())))
            .collect();
        for (step, &dropped) in order.iter().enumerate() {
            guards[dropped] = None;
            let name = format!("after {}", step);
            let span = kelvo::span!(Level::WARN, { name.as_str() });
            match guards.iter().rposition(Option::is_some) {
                Some(newest) => {
                    assert_eq!(
                        collectors[newest].name_of(span.id()),
                        Some(name),
                        "order {:?}",
                        order
                    );
                    assert_eq!(
                        kelvo::level_enabled!(Level::DEBUG),
                        newest == 1,
                        "order {:?}",
                        order
                    );
                }
                None => assert!(span.is_disabled(), "order {:?}", order),
            }
        }
        let spans: usize = collectors.iter().map(|c| c.spans().len()).sum();
        assert_eq!(spans, 2, "order {:?}", order);
    }
}

/// Hands everything to a collector, and drops the span it was given to
/// keep while it handles an event.
struct DropsWhileHandling {
    inner: Collector,
    kept: std::sync::Arc<std::sync::Mutex<Vec<Span>>>,
}

impl kelvo::Subscriber for DropsWhileHandling {
    fn new_span(&self, span: &kelvo::NewSpan<'_>) -> Id {
        self.inner.new_span(span)
    }
    fn event(&self, event: &kelvo::Event<'_>) {
        self.inner.event(event);
        // The last handle goes here, inside the subscriber.
        drop(self.kept.lock().unwrap().pop());
    }
    fn enter(&self, span: Id) {
        self.inner.enter(span)
    }
    fn exit(&self, span: Id) {
        self.inner.exit(span)
    }
    fn close(&self, span: Id) {
        self.inner.close(span)
    }
}

// What a subscriber causes itself is dropped, but a span whose last handle
// it drops is still closed, as soon as it returns: neither lost (kept open
// in its registry for good) nor closed inside it.
#[test]
fn a_span_dropped_inside_a_subscriber_is_closed_when_it_returns() {
    let (c, kept) = (Collector::new(), std::sync::Arc::default());
    let dropper = DropsWhileHandling {
        inner: c.clone(),
        kept: std::sync::Arc::clone(&kept),
    };
    subscriber::with_default(dropper, || {
        kept.lock().unwrap().push(info_span!("kept"));
        kelvo::info!("drops it");
        kelvo::info!("after");
    });
    assert!(c.span("kept").closed);
    assert_eq!(
        c.timeline(),
        [
            "new kept",
            "event INFO message=drops it",
            "close kept",
            "event INFO message=after",
        ]
    );
}
