//! Trace contexts pass through the subscribers that wrap others: a fan-out
//! and a filter hand `trace_context` to what they wrap, with the wrapped
//! subscriber's own id for the span.

use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Arc, Mutex};

use kelvo::collect::Collector;
use kelvo::fanout::Fanout;
use kelvo::filter::{Filter, WithFilter};
use kelvo::trace_context::TraceContext;
use kelvo::{debug_span, info_span, subscriber, Event, Id, NewSpan, Subscriber};

/// Keeps contexts in a trace of its own (`tag` in every byte of the trace
/// id), its span ids numbered from `tag * 100`; notes each remote parent it
/// is given, with its id for the span.
#[derive(Clone)]
struct Keeper {
    tag: u8,
    next: Arc<AtomicU64>,
    joined: Arc<Mutex<Vec<(u64, [u8; 16])>>>,
}

impl Keeper {
    fn new(tag: u8) -> Keeper {
        Keeper {
            tag,
            next: Arc::new(AtomicU64::new(u64::from(tag) * 100)),
            joined: Arc::default(),
        }
    }

    fn joined(&self) -> Vec<(u64, [u8; 16])> {
        self.joined.lock().unwrap().clone()
    }
}

impl Subscriber for Keeper {
    fn new_span(&self, _: &NewSpan<'_>) -> Id {
        Id::from_u64(self.next.fetch_add(1, Ordering::Relaxed) + 1)
    }

    fn event(&self, _: &Event<'_>) {}

    fn trace_context(&self, span: Id, remote: Option<&TraceContext>) -> Option<TraceContext> {
        if let Some(remote) = remote {
            self.joined
                .lock()
                .unwrap()
                .push((span.into_u64(), remote.trace_id));
        }
        Some(TraceContext {
            trace_id: [self.tag; 16],
            span_id: span.into_u64().to_be_bytes(),
            flags: 1,
            tracestate: None,
        })
    }
}

fn remote() -> TraceContext {
    TraceContext::parse(
        "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01",
        None,
    )
    .unwrap()
}

#[test]
fn a_fan_out_behind_a_filter_passes_contexts_to_the_branches_that_took_the_span() {
    // The first branch keeps none; the second refuses DEBUG spans.
    let (info_only, everything) = (Keeper::new(1), Keeper::new(2));
    let fanout = Fanout::new()
        .with(Collector::new())
        .with(
            info_only
                .clone()
                .with_filter(Filter::parse("info").unwrap()),
        )
        .with(everything.clone());
    let installed = fanout.with_filter(Filter::parse("trace").unwrap());
    let remote = remote();
    let (info, debug) = subscriber::with_default(installed, || {
        let info = info_span!("info");
        assert!(info.set_remote_parent(&remote));
        let debug = debug_span!("debug");
        assert!(debug.set_remote_parent(&remote));
        (info.trace_context(), debug.trace_context())
    });
    // Both branches that took the INFO span joined; the first one answers.
    assert_eq!(
        info_only.joined(),
        [(101, remote.trace_id)],
        "the filtered branch"
    );
    assert_eq!(
        everything.joined(),
        [(201, remote.trace_id), (202, remote.trace_id)]
    );
    let info = info.unwrap();
    assert_eq!(
        (info.trace_id, info.span_id),
        ([1; 16], 101u64.to_be_bytes())
    );
    // The DEBUG span is only in the last branch.
    let debug = debug.unwrap();
    assert_eq!(
        (debug.trace_id, debug.span_id),
        ([2; 16], 202u64.to_be_bytes())
    );
}

#[test]
fn a_fan_out_of_subscribers_that_keep_no_contexts_has_none() {
    let fanout = Fanout::new().with(Collector::new()).with(Collector::new());
    subscriber::with_default(fanout, || {
        let span = info_span!("span");
        assert!(!span.set_remote_parent(&remote()));
        assert_eq!(span.trace_context(), None);
    });
}
