//! The cost of what is written: events and spans that a subscriber takes,
//! beside the `log` crate with `env_logger` as the peer, in the same run.
//! One case per process, since a global logger is set once.
//!
//! usage: kelvo-enabled CASE [THREADS [COUNT]]
//!   line-record | line-buffered | json-record | json-buffered | env_logger:
//!       events per second over all threads, a message with three values to /dev/null
//!   allocs: allocations per event and per span, per subscriber
//!   below-filter | env_logger-below-filter: ns per call site below `warn,elsewhere=debug`,
//!       whose target shares its first byte with `elsewhere`
//!   below-filter-apart | env_logger-below-filter-apart: the same from `app::orders`
//!   instrument-noop | instrument-json: ns per call of an instrumented trivial function
//!   span-tree | span-tree-bare: ns per span made, entered, exited and closed,
//!       printed as a tree with and without durations

use std::alloc::{GlobalAlloc, Layout, System};
use std::fs::File;
use std::hint::black_box;
use std::io::BufWriter;
use std::sync::atomic::{AtomicBool, AtomicU64, Ordering};
use std::time::Instant;

use kelvo::filter::{Filter, WithFilter};
use kelvo::fmt::{ChromeTrace, FlameGraph, JsonLines, LinePrinter, TreePrinter};
use kelvo::subscriber::{self, Subscriber};
use kelvo::writer::{FlushGuard, Output};
use kelvo::{instrument, Event, Id, NewSpan};

/// Counts allocations for the allocation rows; the timed cases leave it
/// off, so that it costs them one relaxed load.
struct Counting;

static COUNTING: AtomicBool = AtomicBool::new(false);
static ALLOCATIONS: AtomicU64 = AtomicU64::new(0);

fn count() {
    if COUNTING.load(Ordering::Relaxed) {
        ALLOCATIONS.fetch_add(1, Ordering::Relaxed);
    }
}

unsafe impl GlobalAlloc for Counting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        count();
        System.alloc(layout)
    }
    unsafe fn realloc(&self, ptr: *mut u8, layout: Layout, new_size: usize) -> *mut u8 {
        count();
        System.realloc(ptr, layout, new_size)
    }
    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        System.dealloc(ptr, layout)
    }
}

#[global_allocator]
static ALLOCATOR: Counting = Counting;

/// Takes everything, keeps nothing.
struct Noop;

impl Subscriber for Noop {
    fn new_span(&self, _: &NewSpan<'_>) -> Id {
        Id::from_u64(1)
    }
    fn event(&self, _: &Event<'_>) {}
}

fn null() -> File {
    File::create("/dev/null").unwrap()
}

/// /dev/null written a record at a time.
fn per_record() -> Output {
    Output::new(null())
}

/// /dev/null through an 8 KiB buffer; the guard is kept for the process.
fn buffered() -> Output {
    let (out, guard) = Output::new(null()).buffered();
    std::mem::forget::<FlushGuard>(guard);
    out
}

fn tree(out: Output) -> TreePrinter {
    TreePrinter::to_output(out)
}

/// Runs `body(i)` for `i` below `count` on each of `threads` threads at once; seconds.
fn timed(threads: usize, count: u64, body: impl Fn(u64) + Sync) -> f64 {
    let barrier = std::sync::Barrier::new(threads + 1);
    std::thread::scope(|s| {
        for _ in 0..threads {
            s.spawn(|| {
                barrier.wait();
                for i in 0..count {
                    body(black_box(i));
                }
                barrier.wait();
            });
        }
        // The clock starts before the threads are let go: started after, it
        // misses whatever they run while this thread waits to be scheduled.
        let start = Instant::now();
        barrier.wait();
        barrier.wait();
        start.elapsed().as_secs_f64()
    })
}

fn kelvo_event(i: u64) {
    kelvo::info!("order {} for {} costs {}", i, "ann", 3.5);
}

fn log_event(i: u64) {
    log::info!("order {} for {} costs {}", i, "ann", 3.5);
}

// This binary's own target, `enabled`, starts with the byte that
// `elsewhere` starts with; a target that does not is filtered apart.
fn kelvo_event_apart(i: u64) {
    kelvo::info!(target: "app::orders", "order {} for {} costs {}", i, "ann", 3.5);
}

fn log_event_apart(i: u64) {
    log::info!(target: "app::orders", "order {} for {} costs {}", i, "ann", 3.5);
}

fn env_logger(filter: &str, out: Box<dyn std::io::Write + Send>) {
    env_logger::Builder::new()
        .parse_filters(filter)
        .target(env_logger::Target::Pipe(out))
        .init();
}

#[inline(never)]
#[instrument]
fn trivial(x: u64) -> u64 {
    x.wrapping_mul(3) ^ 1
}

/// Allocations per call of `body`, after a first call that warms caches.
fn allocations(subscriber: impl Subscriber, body: impl Fn()) -> f64 {
    const CALLS: u64 = 1000;
    subscriber::with_default(subscriber, || {
        body();
        let before = ALLOCATIONS.load(Ordering::Relaxed);
        for _ in 0..CALLS {
            body();
        }
        (ALLOCATIONS.load(Ordering::Relaxed) - before) as f64 / CALLS as f64
    })
}

/// A span made, entered, exited and closed.
fn span() {
    let span = kelvo::info_span!("work");
    let entered = span.enter();
    drop(entered);
    drop(span);
}

fn span_with_field() {
    let span = kelvo::info_span!("work", id = 7u32);
    let entered = span.enter();
    drop(entered);
    drop(span);
}

fn allocs() {
    COUNTING.store(true, Ordering::Relaxed);
    let event = || kelvo_event(black_box(1));
    let rows: [(&str, f64); 5] = [
        ("event noop", allocations(Noop, event)),
        (
            "event json",
            allocations(JsonLines::to_output(buffered()), event),
        ),
        (
            "event line",
            allocations(LinePrinter::to_output(buffered()), event),
        ),
        ("event tree", allocations(tree(buffered()), event)),
        (
            "event line per-record",
            allocations(LinePrinter::to_output(per_record()), event),
        ),
    ];
    for (name, n) in rows {
        println!("{:<28} {:.2}", name, n);
    }
    for (what, body) in [("span", span as fn()), ("span+field", span_with_field)] {
        let rows: [(&str, f64); 6] = [
            ("noop", allocations(Noop, body)),
            (
                "flame",
                allocations(FlameGraph::to_output(buffered()), body),
            ),
            ("json", allocations(JsonLines::to_output(buffered()), body)),
            (
                "chrome",
                allocations(ChromeTrace::to_output(buffered()), body),
            ),
            ("tree", allocations(tree(buffered()), body)),
            (
                "line",
                allocations(LinePrinter::to_output(buffered()), body),
            ),
        ];
        for (name, n) in rows {
            println!("{:<28} {:.2}", format!("{} {}", what, name), n);
        }
    }
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    let case = args.get(1).map_or("allocs", String::as_str);
    let threads: usize = args.get(2).map_or(1, |t| t.parse().unwrap());
    let count: u64 = args.get(3).map_or(1_000_000, |c| c.parse().unwrap());
    let per_second = |seconds: f64| (threads as u64 * count) as f64 / seconds;
    let ns_per_call = |seconds: f64| seconds * 1e9 / count as f64;
    let below = "warn,elsewhere=debug";
    match case {
        "line-record" | "line-buffered" | "json-record" | "json-buffered" => {
            let out = if case.ends_with("record") {
                per_record()
            } else {
                buffered()
            };
            if case.starts_with("line") {
                subscriber::set_global_default(LinePrinter::to_output(out)).unwrap();
            } else {
                subscriber::set_global_default(JsonLines::to_output(out)).unwrap();
            }
            println!("{:.0}", per_second(timed(threads, count, kelvo_event)));
        }
        "env_logger" => {
            env_logger("info", Box::new(BufWriter::with_capacity(8192, null())));
            println!("{:.0}", per_second(timed(threads, count, log_event)));
        }
        "below-filter" | "below-filter-apart" => {
            let filter: Filter = below.parse().unwrap();
            subscriber::set_global_default(Noop.with_filter(filter)).unwrap();
            let event = if case.ends_with("apart") {
                kelvo_event_apart
            } else {
                kelvo_event
            };
            println!("{:.2}", ns_per_call(timed(1, count, event)));
        }
        "env_logger-below-filter" | "env_logger-below-filter-apart" => {
            env_logger(below, Box::new(null()));
            let event = if case.ends_with("apart") {
                log_event_apart
            } else {
                log_event
            };
            println!("{:.2}", ns_per_call(timed(1, count, event)));
        }
        "instrument-noop" => {
            subscriber::set_global_default(Noop).unwrap();
            println!(
                "{:.2}",
                ns_per_call(timed(1, count, |i| {
                    black_box(trivial(i));
                }))
            );
        }
        "instrument-json" => {
            subscriber::set_global_default(JsonLines::to_output(buffered())).unwrap();
            println!(
                "{:.2}",
                ns_per_call(timed(1, count, |i| {
                    black_box(trivial(i));
                }))
            );
        }
        "span-tree" | "span-tree-bare" => {
            let printer = tree(buffered());
            let printer = if case.ends_with("bare") {
                printer.without_durations()
            } else {
                printer
            };
            subscriber::set_global_default(printer).unwrap();
            println!("{:.2}", ns_per_call(timed(1, count, |_| span())));
        }
        "allocs" => allocs(),
        other => panic!("unknown case {}", other),
    }
}
