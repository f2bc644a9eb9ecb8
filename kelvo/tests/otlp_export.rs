//! Spans exported over OTLP/HTTP, as the OpenTelemetry project's own
//! protobuf code decodes them in the test receiver, and the exporter under
//! faults: a collector down, busy, or silent, a full queue, many threads.

#[path = "support/json.rs"]
mod json;
#[path = "support/receiver.rs"]
mod receiver;

use std::alloc::{GlobalAlloc, Layout, System};
use std::collections::HashSet;
use std::net::TcpListener;
use std::process::{Command, Stdio};
use std::sync::atomic::{AtomicBool, Ordering};
use std::thread;
use std::time::{Duration, Instant, SystemTime, UNIX_EPOCH};

use json::Json;
use kelvo::filter::{Filter, WithFilter};
use kelvo::fmt::otlp::{Builder, OtlpExporter, Stats};
use kelvo::trace_context::TraceContext;
use kelvo::{field, info, info_span, instrument, subscriber, warn, Span};
use receiver::Receiver;

const WAIT: Duration = Duration::from_secs(10);

/// An exporter to `url` that sends only when asked, or at shutdown.
fn exporter_to(url: &str) -> Builder {
    Builder::from_env()
        .endpoint(url)
        .service_name("otlp-test")
        .schedule_delay(Duration::from_secs(3600))
}

/// A receiver answering `answers` and a scoped exporter to it; `None`
/// when the receiver cannot run, which `available` has said.
fn started(answers: &str) -> Option<(Receiver, OtlpExporter)> {
    if !receiver::available() {
        return None;
    }
    let receiver = Receiver::start(answers);
    let exporter = exporter_to(&receiver.url()).build().unwrap();
    Some((receiver, exporter))
}

fn stats(exported: u64, dropped: u64, failed: u64) -> Stats {
    Stats {
        exported,
        dropped,
        failed,
    }
}

/// Makes one span `name` and waits until the exporter has handled it.
fn export_one(exporter: &OtlpExporter, name: &'static str) {
    subscriber::with_default(exporter.clone(), || drop(info_span!(name)));
    assert!(exporter.flush(WAIT));
}

fn unix_nanos() -> u128 {
    SystemTime::now()
        .duration_since(UNIX_EPOCH)
        .unwrap()
        .as_nanos()
}

fn nanos(value: &Json) -> u128 {
    value
        .as_str()
        .expect("64-bit times come as strings")
        .parse()
        .unwrap()
}

/// The type and value of the attribute `key`.
fn attribute<'a>(attributes: &'a Json, key: &str) -> (&'a str, &'a Json) {
    let attribute = attributes.get(key);
    (
        attribute.get("type").as_str().unwrap_or("missing"),
        attribute.get("value"),
    )
}

fn by_name<'a>(spans: &'a [Json], name: &str) -> &'a Json {
    spans
        .iter()
        .find(|s| s.get("name").as_str() == Some(name))
        .unwrap_or_else(|| panic!("no span {:?} in {:?}", name, spans))
}

#[derive(Debug)]
struct Refused;

impl std::fmt::Display for Refused {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("refused by the bank")
    }
}

#[instrument(err)]
fn charge(cents: u64) -> Result<u64, Refused> {
    info!(cents, "charging");
    if cents > 1000 {
        Err(Refused)
    } else {
        Ok(cents)
    }
}

#[test]
fn a_trace_as_the_reference_decoder_reads_it() {
    if !receiver::available() {
        return;
    }
    let receiver = Receiver::start("200");
    let exporter = exporter_to(&receiver.url())
        .resource_attribute("deployment.environment", "test")
        .build()
        .unwrap();
    let before = unix_nanos();
    subscriber::with_default(exporter.clone(), || {
        let cause = info_span!("cause");
        let order = info_span!(
            "order",
            id = 7u64,
            delta = -3i32,
            huge = u64::MAX,
            ratio = 0.25f64,
            paid = false,
            customer = "ann",
            items = ?vec![1, 2],
            shown = %"display",
            later = field::Empty,
        );
        order.follows_from(&cause);
        order.in_scope(|| {
            warn!(left = 2u8, "stock low");
            assert!(charge(5000).is_err());
            assert_eq!(charge(10).ok(), Some(10));
        });
        order.record("later", true);
    });
    let after = unix_nanos();
    assert!(exporter.flush(WAIT));
    assert_eq!(exporter.stats(), stats(4, 0, 0));

    let requests = receiver.wait_requests(1, WAIT);
    assert_eq!(requests.len(), 1);
    let request = &requests[0];
    assert_eq!(request.get("method").as_str(), Some("POST"));
    assert_eq!(request.get("path").as_str(), Some("/v1/traces"));
    assert_eq!(
        request.get("contentType").as_str(),
        Some("application/x-protobuf")
    );
    assert_eq!(
        request.get("userAgent").as_str(),
        Some(&*format!("kelvo/{}", env!("CARGO_PKG_VERSION")))
    );
    let resource_spans = &request.get("resourceSpans").as_array()[0];
    let resource = resource_spans.get("resource");
    assert_eq!(
        attribute(resource, "service.name"),
        ("stringValue", &Json::Str("otlp-test".into()))
    );
    assert_eq!(
        attribute(resource, "deployment.environment").1.as_str(),
        Some("test")
    );
    let scope = resource_spans.get("scopeSpans").as_array()[0].get("scope");
    assert_eq!(scope.get("name").as_str(), Some("kelvo"));
    assert_eq!(
        scope.get("version").as_str(),
        Some(env!("CARGO_PKG_VERSION"))
    );

    let spans = receiver.accepted_spans(4, WAIT);
    let names: Vec<_> = spans
        .iter()
        .map(|s| s.get("name").as_str().unwrap())
        .collect();
    assert_eq!(
        names,
        ["charge", "charge", "order", "cause"],
        "in the order they closed"
    );
    let (order, cause) = (by_name(&spans, "order"), by_name(&spans, "cause"));
    let (failed, passed) = (&spans[0], &spans[1]);

    // Ids: 16 and 8 bytes, one trace for the order and what ran in it.
    for span in &spans {
        assert_eq!(span.get("traceId").as_str().unwrap().len(), 32);
        assert_eq!(span.get("spanId").as_str().unwrap().len(), 16);
        assert_eq!(span.get("kind").as_str(), Some("SPAN_KIND_INTERNAL"));
        let (start, end) = (nanos(span.get("start")), nanos(span.get("end")));
        assert!(
            before <= start && start <= end && end <= after,
            "{} {} {} {}",
            before,
            start,
            end,
            after
        );
    }
    let ids: HashSet<_> = spans
        .iter()
        .map(|s| s.get("spanId").as_str().unwrap())
        .collect();
    assert_eq!(ids.len(), 4);
    assert_eq!(failed.get("traceId"), order.get("traceId"));
    assert_eq!(failed.get("parentSpanId"), order.get("spanId"));
    assert_eq!(passed.get("parentSpanId"), order.get("spanId"));
    assert_eq!(order.get("parentSpanId").as_str(), Some(""), "a root");
    assert_ne!(
        order.get("traceId"),
        cause.get("traceId"),
        "a root begins its own trace"
    );
    assert_eq!(
        order.get("links").as_array(),
        [json::parse(&format!(
            r#"{{"traceId":"{}","spanId":"{}"}}"#,
            cause.get("traceId").as_str().unwrap(),
            cause.get("spanId").as_str().unwrap()
        ))
        .unwrap()]
    );

    // Attributes keep their types; a later record replaces the empty field.
    let attributes = order.get("attributes");
    let cases: [(&str, &str, Json); 9] = [
        ("id", "intValue", Json::Str("7".into())),
        ("delta", "intValue", Json::Str("-3".into())),
        ("huge", "stringValue", Json::Str(u64::MAX.to_string())),
        ("ratio", "doubleValue", Json::Number(0.25)),
        ("paid", "boolValue", Json::Bool(false)),
        ("customer", "stringValue", Json::Str("ann".into())),
        ("items", "stringValue", Json::Str("[1, 2]".into())),
        ("shown", "stringValue", Json::Str("display".into())),
        ("later", "boolValue", Json::Bool(true)),
    ];
    for (key, kind, value) in &cases {
        assert_eq!(attribute(attributes, key), (*kind, value), "{}", key);
    }
    assert_eq!(
        attribute(failed.get("attributes"), "cents").1.as_str(),
        Some("5000")
    );

    // Events, named by their message, with their fields and level.
    let events = order.get("events").as_array();
    assert_eq!(events.len(), 1);
    assert_eq!(events[0].get("name").as_str(), Some("stock low"));
    assert_eq!(
        attribute(events[0].get("attributes"), "left").1.as_str(),
        Some("2")
    );
    assert_eq!(
        attribute(events[0].get("attributes"), "level").1.as_str(),
        Some("WARN")
    );
    let time = nanos(events[0].get("time"));
    assert!(nanos(order.get("start")) <= time && time <= nanos(order.get("end")));
    let failed_events: Vec<_> = failed
        .get("events")
        .as_array()
        .iter()
        .map(|e| e.get("name").as_str().unwrap())
        .collect();
    assert_eq!(failed_events, ["charging", "event"]);

    // The `err` event fails its span; the other call has no status.
    assert_eq!(
        failed.get("status"),
        &json::parse(r#"{"code":"STATUS_CODE_ERROR","message":"refused by the bank"}"#).unwrap()
    );
    assert_eq!(passed.get("status"), &Json::Null);
    assert_eq!(order.get("status"), &Json::Null);
}

#[test]
fn a_span_continues_a_remote_trace_and_hands_its_context_on() {
    let (receiver, exporter) = match started("200") {
        Some(started) => started,
        None => return,
    };
    let remote = TraceContext::parse(
        "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-00",
        Some("congo=t61rcWkgMzE"),
    )
    .unwrap();
    // Behind a filter, as a program would install it.
    let filtered = exporter.clone().with_filter(Filter::parse("info").unwrap());
    let (outgoing, child_context) = subscriber::with_default(filtered, || {
        let handle = info_span!("handle");
        assert!(handle.set_remote_parent(&remote));
        let _entered = handle.enter();
        let child = info_span!("query");
        let context = child.trace_context().unwrap();
        (Span::current().trace_context().unwrap(), context)
    });
    assert!(exporter.flush(WAIT));
    let spans = receiver.accepted_spans(2, WAIT);
    let (handle, query) = (by_name(&spans, "handle"), by_name(&spans, "query"));
    assert_eq!(
        handle.get("traceId").as_str(),
        Some("0af7651916cd43dd8448eb211c80319c")
    );
    assert_eq!(
        handle.get("parentSpanId").as_str(),
        Some("b7ad6b7169203331")
    );
    assert_eq!(handle.get("traceState").as_str(), Some("congo=t61rcWkgMzE"));
    assert_eq!(query.get("traceId"), handle.get("traceId"));
    assert_eq!(query.get("parentSpanId"), handle.get("spanId"));
    assert_eq!(query.get("traceState"), handle.get("traceState"));

    // What a request made inside `handle` would carry: its own span, sampled, the state unchanged.
    let mut headers = Vec::new();
    outgoing.inject(|name, value| headers.push(format!("{}: {}", name, value)));
    assert_eq!(
        headers,
        [
            format!(
                "traceparent: 00-0af7651916cd43dd8448eb211c80319c-{}-01",
                handle.get("spanId").as_str().unwrap()
            ),
            "tracestate: congo=t61rcWkgMzE".to_string(),
        ]
    );
    assert_eq!(
        child_context.traceparent()[36..52],
        *query.get("spanId").as_str().unwrap()
    );

    // Without a subscriber that keeps contexts there is nothing to hand on.
    let collector = kelvo::collect::Collector::new();
    subscriber::with_default(collector, || {
        let span = info_span!("elsewhere");
        assert!(!span.set_remote_parent(&remote));
        assert_eq!(span.trace_context(), None);
    });
    assert_eq!(Span::none().trace_context(), None);
}

#[test]
fn a_long_span_keeps_at_most_128_attributes_events_and_links_and_counts_the_rest() {
    let (receiver, exporter) = match started("200") {
        Some(started) => started,
        None => return,
    };
    subscriber::with_default(exporter.clone(), || {
        let causes: Vec<Span> = (0..130).map(|_| info_span!("cause")).collect();
        let long = info_span!("long", first = 1u8);
        for (n, cause) in causes.iter().enumerate() {
            long.follows_from(cause);
            long.record(&format!("k{}", n), n);
        }
        // A value recorded again replaces the kept one, even past the limit.
        long.record("first", 2u8);
        long.in_scope(|| (0..200u32).for_each(|n| info!(n, "tick")));
    });
    assert!(exporter.flush(WAIT));
    let spans = receiver.accepted_spans(131, WAIT);
    let long = by_name(&spans, "long");
    let kept = |key: &str| match long.get(key) {
        Json::Object(members) => members.len(),
        Json::Array(items) => items.len(),
        _ => 0,
    };
    assert_eq!(
        (kept("attributes"), kept("events"), kept("links")),
        (128, 128, 128)
    );
    assert_eq!(
        long.get("dropped"),
        &json::parse(r#"{"attributes":3,"events":72,"links":2}"#).unwrap()
    );
    assert_eq!(
        attribute(long.get("attributes"), "first").1.as_str(),
        Some("2")
    );
    assert_eq!(
        long.get("events").as_array()[127].get("name").as_str(),
        Some("tick")
    );
}

/// A port nothing listens on, for a while.
fn free_port() -> u16 {
    TcpListener::bind("127.0.0.1:0")
        .unwrap()
        .local_addr()
        .unwrap()
        .port()
}

#[test]
fn spans_arrive_once_the_collector_comes_up() {
    if !receiver::available() {
        return;
    }
    let port = free_port();
    let exporter = exporter_to(&format!("http://127.0.0.1:{}/v1/traces", port))
        .build()
        .unwrap();
    subscriber::with_default(exporter.clone(), || drop(info_span!("early")));
    // The first attempts are refused; the retries reach the receiver.
    let flushed = thread::spawn({
        let exporter = exporter.clone();
        move || exporter.flush(WAIT)
    });
    thread::sleep(Duration::from_millis(400));
    let receiver = Receiver::start_on(port, "200");
    assert!(flushed.join().unwrap());
    assert_eq!(exporter.stats(), stats(1, 0, 0));
    let spans = receiver.accepted_spans(1, WAIT);
    assert_eq!(spans.len(), 1);
    assert_eq!(spans[0].get("name").as_str(), Some("early"));
}

#[test]
fn a_busy_collector_is_asked_again() {
    let (receiver, exporter) = match started("503,429,200") {
        Some(started) => started,
        None => return,
    };
    export_one(&exporter, "patient");
    let requests = receiver.wait_requests(3, WAIT);
    let answers: Vec<_> = requests
        .iter()
        .map(|r| r.get("answer").as_str().unwrap())
        .collect();
    assert_eq!(answers, ["503", "429", "200"]);
    // Each attempt carried the same span, which counts once.
    let spans = receiver::spans(requests.iter());
    assert_eq!(spans.len(), 3, "one span per attempt: {:?}", spans);
    assert!(spans.iter().all(|s| s == &spans[0]), "{:?}", spans);
    assert_eq!(exporter.stats(), stats(1, 0, 0));

    // An answer that retrying would not change is given up on at once.
    let refusing = Receiver::start("400");
    let exporter = exporter_to(&refusing.url()).build().unwrap();
    export_one(&exporter, "refused");
    assert_eq!(refusing.wait_requests(1, WAIT).len(), 1);
    assert_eq!(exporter.stats(), stats(0, 0, 1));
}

#[test]
fn absurd_waits_are_cut_short_never_an_overflow() {
    let (receiver, exporter) = match started("503:99999999999999999,200") {
        Some(started) => started,
        None => return,
    };
    // A Retry-After of three billion years: given up on at once, not waited for.
    export_one(&exporter, "told_to_wait");
    assert_eq!(exporter.stats(), stats(0, 0, 1));
    // Settings at their largest still export.
    let patient = exporter_to(&receiver.url())
        .schedule_delay(Duration::MAX)
        .export_timeout(Duration::MAX)
        .request_timeout(Duration::MAX)
        .build()
        .unwrap();
    export_one(&patient, "patient");
    assert_eq!(patient.stats(), stats(1, 0, 0));
    assert_eq!(
        receiver.accepted_spans(1, WAIT)[0].get("name").as_str(),
        Some("patient")
    );
}

#[test]
fn a_full_queue_drops_and_counts_without_slowing_the_program() {
    if !receiver::available() {
        return;
    }
    // The collector never answers: nothing leaves the queue of 16.
    let receiver = Receiver::start("hang");
    let exporter = exporter_to(&receiver.url())
        .max_queue_size(16)
        .shutdown_timeout(Duration::from_millis(500))
        .build()
        .unwrap();
    let started = Instant::now();
    subscriber::with_default(exporter.clone(), || {
        for n in 0..10_000u32 {
            drop(info_span!("flood", n));
        }
    });
    // Far from a network timeout: the spans were never waited on.
    assert!(
        started.elapsed() < Duration::from_secs(2),
        "{:?}",
        started.elapsed()
    );
    assert_eq!(exporter.stats().dropped, 10_000 - 16);
    // The shutdown gives up on the silent collector within its bound.
    let started = Instant::now();
    assert!(!exporter.shutdown());
    assert!(
        started.elapsed() < Duration::from_secs(2),
        "{:?}",
        started.elapsed()
    );
    assert_eq!(exporter.stats(), stats(0, 10_000 - 16, 16));
    assert_eq!(
        receiver::spans(receiver.wait_requests(1, WAIT).iter()).len(),
        16
    );
}

#[test]
fn sixteen_threads_lose_nothing_below_the_queue_bound_and_repeat_nothing() {
    if !receiver::available() {
        return;
    }
    const THREADS: u32 = 16;
    const SPANS: u32 = 600;
    let receiver = Receiver::start("200");
    let exporter = exporter_to(&receiver.url())
        .max_queue_size((2 * THREADS * SPANS) as usize)
        .max_batch_size(512)
        .schedule_delay(Duration::from_millis(20))
        .build()
        .unwrap();
    let workers: Vec<_> = (0..THREADS)
        .map(|thread| {
            let exporter = exporter.clone();
            thread::spawn(move || {
                subscriber::with_default(exporter, || {
                    for n in 0..SPANS {
                        let outer = info_span!("work", thread, n);
                        outer.in_scope(|| drop(info_span!("inner")));
                    }
                })
            })
        })
        .collect();
    for worker in workers {
        worker.join().unwrap();
    }
    assert!(exporter.flush(WAIT));
    let total = (2 * THREADS * SPANS) as u64;
    assert_eq!(exporter.stats(), stats(total, 0, 0));
    let spans = receiver.accepted_spans(total as usize, 3 * WAIT);
    assert_eq!(spans.len() as u64, total);
    assert!(
        receiver.requests().len() >= (total / 512) as usize,
        "in batches of 512 at most"
    );
    let ids: HashSet<_> = spans
        .iter()
        .map(|s| s.get("spanId").as_str().unwrap().to_string())
        .collect();
    assert_eq!(ids.len() as u64, total, "no span id twice");
    let work: HashSet<_> = spans
        .iter()
        .filter(|s| s.get("name").as_str() == Some("work"))
        .map(|s| {
            let key = |k| {
                s.get("attributes")
                    .get(k)
                    .get("value")
                    .as_str()
                    .unwrap()
                    .to_string()
            };
            (key("thread"), key("n"))
        })
        .collect();
    assert_eq!(work.len() as u32, THREADS * SPANS);
    // Each inner span is in the trace of its own outer span.
    let traces: HashSet<_> = spans
        .iter()
        .map(|s| s.get("traceId").as_str().unwrap().to_string())
        .collect();
    assert_eq!(traces.len() as u32, THREADS * SPANS);
}

// Child processes: the exporter as the global default, never dropped, and
// the process ending in each normal way.

const CHILD: &str = "KELVO_OTLP_CHILD";

/// In the child of the allocator case, an instrumented allocator, as a
/// program may write one: each allocation is a span.
struct Instrumented;

static TRACED: AtomicBool = AtomicBool::new(false);

unsafe impl GlobalAlloc for Instrumented {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        let _span = match TRACED.load(Ordering::Relaxed) {
            true => info_span!("alloc", size = layout.size()).entered(),
            false => Span::none().entered(),
        };
        System.alloc(layout)
    }

    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        System.dealloc(ptr, layout)
    }
}

#[global_allocator]
static ALLOCATOR: Instrumented = Instrumented;

/// Runs the `child` test below in a new process with `mode`; its exit
/// status, standard error and run time.
fn run_child(mode: &str, env: &[(&str, String)]) -> (Option<i32>, String, Duration) {
    let started = Instant::now();
    let mut child = Command::new(std::env::current_exe().unwrap())
        .args([
            "--exact",
            "child",
            "--ignored",
            "--nocapture",
            "--test-threads=1",
        ])
        .env(CHILD, mode)
        .envs(env.iter().map(|(k, v)| (k, v)))
        .stdout(Stdio::null())
        .stderr(Stdio::piped())
        .spawn()
        .unwrap();
    let deadline = started + Duration::from_secs(30);
    while child.try_wait().unwrap().is_none() {
        if Instant::now() > deadline {
            let _ = child.kill();
            panic!("the child ({}) did not exit", mode);
        }
        thread::sleep(Duration::from_millis(10));
    }
    let output = child.wait_with_output().unwrap();
    (
        output.status.code(),
        String::from_utf8_lossy(&output.stderr).into_owned(),
        started.elapsed(),
    )
}

#[test]
#[ignore = "the program of the child processes, run by the tests below"]
fn child() {
    let mode = match std::env::var(CHILD) {
        Ok(mode) => mode,
        Err(_) => return,
    };
    let exporter = OtlpExporter::from_env().unwrap();
    subscriber::set_global_default(exporter.clone()).unwrap();
    if mode == "allocator" {
        TRACED.store(true, Ordering::Relaxed);
        // The exporter allocates while it holds a span to answer this, and
        // its export thread while it holds the queue.
        let remote = TraceContext::parse(
            "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01",
            Some("congo=t61rcWkgMzE"),
        )
        .unwrap();
        let handle = info_span!("handle").entered();
        assert!(handle.span().set_remote_parent(&remote));
        let context = Span::current().trace_context().unwrap();
        assert_eq!(context.tracestate.as_deref(), Some("congo=t61rcWkgMzE"));
        drop(handle);
        assert!(exporter.flush(WAIT));
    }
    thread::spawn(|| drop(info_span!("on_a_thread", mode = "thread")))
        .join()
        .unwrap();
    for n in 0..20u32 {
        info_span!("last_words", n).in_scope(|| {});
    }
    match mode.as_str() {
        "exit" => std::process::exit(3),
        "panic" => panic!("the child panics"),
        _ => {}
    }
}

#[test]
fn nothing_is_lost_at_a_normal_exit() {
    if !receiver::available() {
        return;
    }
    for (mode, status) in [("return", Some(0)), ("exit", Some(3)), ("panic", Some(101))] {
        let receiver = Receiver::start("200");
        let env = [
            (
                "OTEL_EXPORTER_OTLP_ENDPOINT",
                format!("http://127.0.0.1:{}", receiver.port),
            ),
            ("OTEL_SERVICE_NAME", format!("child-{}", mode)),
            ("OTEL_RESOURCE_ATTRIBUTES", "team=otlp%20tests".to_string()),
            // Nothing goes out before the exit.
            ("OTEL_BSP_SCHEDULE_DELAY", "3600000".to_string()),
        ];
        let (code, stderr, _) = run_child(mode, &env);
        assert_eq!(code, status, "{}: {}", mode, stderr);
        let requests = receiver.wait_requests(1, WAIT);
        let spans = receiver::spans(requests.iter());
        assert_eq!(spans.len(), 21, "{}: {}", mode, stderr);
        let resource = requests[0].get("resourceSpans").as_array()[0].get("resource");
        assert_eq!(
            attribute(resource, "service.name").1.as_str(),
            Some(&*format!("child-{}", mode))
        );
        assert_eq!(attribute(resource, "team").1.as_str(), Some("otlp tests"));
    }
}

#[test]
fn an_instrumented_allocator_neither_hangs_the_exporter_nor_loses_a_span() {
    if !receiver::available() {
        return;
    }
    let receiver = Receiver::start("200");
    let env = [
        ("OTEL_EXPORTER_OTLP_TRACES_ENDPOINT", receiver.url()),
        ("OTEL_BSP_MAX_QUEUE_SIZE", "100000".to_string()),
    ];
    // A deadlock shows as a child that does not exit.
    let (code, stderr, _) = run_child("allocator", &env);
    assert_eq!(code, Some(0), "{}", stderr);
    let requests = receiver.wait(WAIT, |requests| {
        receiver::spans(requests.iter())
            .iter()
            .any(|span| span.get("name").as_str() == Some("on_a_thread"))
    });
    let spans = receiver::spans(requests.iter());
    let named = |name: &str| {
        spans
            .iter()
            .filter(|span| span.get("name").as_str() == Some(name))
            .count()
    };
    assert_eq!(
        (named("handle"), named("last_words"), named("on_a_thread")),
        (1, 20, 1),
        "{}",
        stderr
    );
    // What the program allocated is there too; what the exporter did is not.
    assert!(named("alloc") > 0);
}

#[test]
fn a_silent_collector_delays_the_exit_by_the_shutdown_bound_only() {
    if !receiver::available() {
        return;
    }
    let receiver = Receiver::start("hang");
    let env = [
        ("OTEL_EXPORTER_OTLP_TRACES_ENDPOINT", receiver.url()),
        ("OTEL_BSP_SCHEDULE_DELAY", "3600000".to_string()),
        ("OTEL_BSP_MAX_QUEUE_SIZE", "8".to_string()),
        ("OTEL_EXPORTER_OTLP_TIMEOUT", "60000".to_string()),
    ];
    let (code, stderr, took) = run_child("return", &env);
    assert_eq!(code, Some(0), "{}", stderr);
    // The default bound is 5 s; the child's own start is well under the rest.
    assert!(took < Duration::from_secs(9), "{:?}", took);
    assert_eq!(receiver.wait_requests(1, WAIT).len(), 1, "it did try");
    assert!(
        stderr.contains("13 span(s) dropped because the export queue (8) was full, 8 lost"),
        "{}",
        stderr
    );
}
