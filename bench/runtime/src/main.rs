//! The cost of `#[instrument]` when nothing wants its spans: one case per
//! process, since the global subscriber can be set only once.
//!
//! usage: kelvo-runtime-bench CASE [THREADS [CALLS]]
//!   plain | plain-ret-err | off | off-ret-err | warn | warn-ret-err: nanoseconds per call, per thread
//!   stack: bytes of stack per recursive frame, plain then instrumented

use std::hint::black_box;
use std::time::Instant;

use kelvo::span::NewSpan;
use kelvo::subscriber::{self, Subscriber};
use kelvo::{instrument, Id, Level};

// Each case twice from one body, without and with the attribute; `recurse`
// names the function itself.
macro_rules! twins {
    ($plain:ident, $traced:ident, ($($attr:tt)*), fn($($arg:ident: $ty:ty),*) -> $ret:ty $body:block) => {
        #[inline(never)]
        fn $plain($($arg: $ty),*) -> $ret {
            #[allow(unused_imports)]
            use crate::$plain as recurse;
            $body
        }

        #[inline(never)]
        #[instrument($($attr)*)]
        fn $traced($($arg: $ty),*) -> $ret {
            #[allow(unused_imports)]
            use crate::$traced as recurse;
            $body
        }
    };
}

twins!(plain, traced, (), fn(x: u64) -> u64 { x.wrapping_mul(3) ^ 1 });

twins!(plain_result, traced_ret_err, (ret, err), fn(x: u64) -> Result<u64, String> {
    if x == u64::MAX {
        Err(String::from("never"))
    } else {
        Ok(x.wrapping_mul(3) ^ 1)
    }
});

// The distance between a local of the outermost and of the innermost frame.
twins!(plain_deep, traced_deep, (), fn(n: u32, top: usize) -> usize {
    let here = 0u8;
    let addr = black_box(&here) as *const u8 as usize;
    if n == 0 {
        return top - addr;
    }
    recurse(black_box(n - 1), top) + black_box(0)
});

/// Wants nothing below WARN; the spans above are INFO.
struct Warn;

impl Subscriber for Warn {
    fn level_enabled(&self, level: Level) -> bool {
        level >= Level::WARN
    }
    fn new_span(&self, _: &NewSpan<'_>) -> Id {
        Id::from_u64(1)
    }
    fn event(&self, _: &kelvo::event::Event<'_>) {}
}

fn run(f: fn(u64) -> u64, threads: usize, calls: u64) -> f64 {
    let barrier = std::sync::Barrier::new(threads);
    let per_thread: Vec<f64> = std::thread::scope(|s| {
        let handles: Vec<_> = (0..threads)
            .map(|_| {
                s.spawn(|| {
                    barrier.wait();
                    let start = Instant::now();
                    let mut acc = 0u64;
                    for i in 0..calls {
                        acc = acc.wrapping_add(f(black_box(i)));
                    }
                    black_box(acc);
                    start.elapsed().as_nanos() as f64 / calls as f64
                })
            })
            .collect();
        handles.into_iter().map(|h| h.join().unwrap()).collect()
    });
    per_thread.iter().sum::<f64>() / threads as f64
}

fn ret_err(x: u64) -> u64 {
    traced_ret_err(x).unwrap_or(0)
}

fn plain_ret_err(x: u64) -> u64 {
    plain_result(x).unwrap_or(0)
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    let case = args.get(1).map(String::as_str).unwrap_or("plain");
    let threads: usize = args.get(2).map_or(1, |t| t.parse().unwrap());
    let calls: u64 = args.get(3).map_or(10_000_000, |c| c.parse().unwrap());
    let (f, global): (fn(u64) -> u64, bool) = match case {
        "plain" => (plain, false),
        "plain-ret-err" => (plain_ret_err, false),
        "off" => (traced, false),
        "off-ret-err" => (ret_err, false),
        "warn" => (traced, true),
        "warn-ret-err" => (ret_err, true),
        "stack" => {
            const DEPTH: u32 = 10_000;
            let top = {
                let here = 0u8;
                black_box(&here) as *const u8 as usize
            };
            let p = plain_deep(DEPTH, top) as f64 / DEPTH as f64;
            let t = traced_deep(DEPTH, top) as f64 / DEPTH as f64;
            println!("{:.1} {:.1}", p, t);
            return;
        }
        other => panic!("unknown case {}", other),
    };
    if global {
        subscriber::set_global_default(Warn).unwrap();
    }
    println!("{:.2}", run(f, threads, calls));
}
