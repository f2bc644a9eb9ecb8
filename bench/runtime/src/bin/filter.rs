//! What a target filter costs: a call site it drops, side by side with the
//! `log` crate behind `env_logger` for the same directives; reading many
//! directives; and matching a target among many.
//!
//! usage: filter [ROUNDS]
//!   prints medians and min-max over ROUNDS (default 11) rounds; the floor of
//!   the call site (the same dispatch to a subscriber that refuses every site
//!   at once) is measured in a child process, `filter floor ROUNDS`, since a
//!   process has one global subscriber

use std::hint::black_box;
use std::time::Instant;

use kelvo::filter::{Filter, WithFilter};
use kelvo::span::NewSpan;
use kelvo::subscriber::{self, Subscriber};
use kelvo::{Id, Level};

// The filter of the call-site case: the sites below are at DEBUG in a target
// that only `warn` covers, so the level test passes and the target test drops.
const DIRECTIVES: &str = "warn,elsewhere=debug";
const SITE_CALLS: u64 = 10_000_000;

/// Wants everything the filter in front lets through, and does nothing with it.
struct Sink;

impl Subscriber for Sink {
    fn new_span(&self, _: &NewSpan<'_>) -> Id {
        Id::from_u64(1)
    }
    fn event(&self, _: &kelvo::event::Event<'_>) {}
}

/// Refuses every span and event, in one comparison.
struct Refuse;

impl Subscriber for Refuse {
    fn enabled(&self, metadata: &kelvo::subscriber::Metadata<'_>) -> bool {
        metadata.level >= Level::WARN
    }
    fn new_span(&self, _: &NewSpan<'_>) -> Id {
        Id::from_u64(1)
    }
    fn event(&self, _: &kelvo::event::Event<'_>) {}
}

// One call site in each library, from `target`.
macro_rules! sites {
    ($kelvo:ident, $log:ident, $target:literal) => {
        #[inline(never)]
        fn $kelvo(i: u64) {
            kelvo::debug!(target: $target, "request {} took {} us from {}", i, i ^ 7, "client");
        }

        #[inline(never)]
        fn $log(i: u64) {
            log::debug!(target: $target, "request {} took {} us from {}", i, i ^ 7, "client");
        }
    };
}

// A target that starts like no directive, and one that starts like
// `elsewhere` and parts from it late.
sites!(kelvo_site, log_site, "app::http");
sites!(kelvo_site_near, log_site_near, "elsewhen::http");

fn ns_per_call(site: fn(u64), calls: u64) -> f64 {
    let start = Instant::now();
    for i in 0..calls {
        site(black_box(i));
    }
    start.elapsed().as_nanos() as f64 / calls as f64
}

fn secs(f: impl FnOnce()) -> f64 {
    let start = Instant::now();
    f();
    start.elapsed().as_secs_f64()
}

/// `n` distinct targets two modules deep, after a default.
fn many_directives(n: usize) -> String {
    let mut text = String::from("warn");
    for i in 0..n {
        text.push_str(&format!(",crate{}::module{}=debug", i, i % 7));
    }
    text
}

/// "median (min-max)" of `values`.
fn stats(mut values: Vec<f64>) -> String {
    values.sort_by(|a, b| a.partial_cmp(b).unwrap());
    format!(
        "{:.3} ({:.3}-{:.3})",
        values[values.len() / 2],
        values[0],
        values[values.len() - 1]
    )
}

fn median(values: &[f64]) -> f64 {
    let mut values = values.to_vec();
    values.sort_by(|a, b| a.partial_cmp(b).unwrap());
    values[values.len() / 2]
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.get(1).map(String::as_str) == Some("floor") {
        let rounds: usize = args[2].parse().unwrap();
        subscriber::set_global_default(Refuse).unwrap();
        let times = (0..rounds).map(|_| ns_per_call(kelvo_site, SITE_CALLS));
        println!("{}", stats(times.collect()));
        return;
    }
    let rounds: usize = args.get(1).map_or(11, |r| r.parse().unwrap());

    // Both libraries are installed at once; the rounds alternate between them.
    let filter: Filter = DIRECTIVES.parse().unwrap();
    subscriber::set_global_default(Sink.with_filter(filter)).unwrap();
    env_logger::Builder::new()
        .parse_filters(DIRECTIVES)
        .target(env_logger::Target::Pipe(Box::new(std::io::sink())))
        .init();
    println!("call site below `{}`, ns per call:", DIRECTIVES);
    let pairs: [(&str, fn(u64), fn(u64)); 2] = [
        ("app::http", kelvo_site, log_site),
        ("elsewhen::http", kelvo_site_near, log_site_near),
    ];
    for (target, kelvo_site, log_site) in pairs {
        let (mut ours, mut peer) = (Vec::new(), Vec::new());
        for _ in 0..rounds {
            ours.push(ns_per_call(kelvo_site, SITE_CALLS));
            peer.push(ns_per_call(log_site, SITE_CALLS));
        }
        let ratio = median(&ours) / median(&peer);
        println!("  target {}:", target);
        println!("    kelvo               {}", stats(ours));
        println!("    log + env_logger    {}", stats(peer));
        println!("    ratio kelvo / peer  {:.2}", ratio);
    }
    let floor = std::process::Command::new(std::env::current_exe().unwrap())
        .args(["floor", &rounds.to_string()])
        .output()
        .unwrap();
    assert!(
        floor.status.success(),
        "the floor's child failed: {:?}",
        floor
    );
    let floor = String::from_utf8(floor.stdout).unwrap();
    println!("  kelvo floor         {}", floor.trim());

    println!("Filter::parse, seconds:");
    let mut per_directive = Vec::new();
    for n in [10_000, 20_000, 40_000, 80_000] {
        let text = many_directives(n);
        let times: Vec<f64> = (0..rounds.min(5))
            .map(|_| secs(|| drop(black_box(Filter::parse(black_box(&text)).unwrap()))))
            .collect();
        per_directive.push(median(&times) / n as f64);
        println!("  {:>6} directives   {}", n, stats(times));
    }
    println!(
        "  per directive, 80,000 / 10,000: {:.2}",
        per_directive[3] / per_directive[0]
    );

    println!("Filter::enabled on `crate3::module3::deep::inner` at DEBUG, ns per call:");
    // 32 and 33: the most that are tried in turn, and the fewest narrowed.
    for n in [10, 32, 33, 1_000, 80_000] {
        let filter = Filter::parse(&many_directives(n)).unwrap();
        // Fewer calls where each may scan every directive.
        let calls = (20_000_000 / n).max(200);
        let times: Vec<f64> = (0..rounds)
            .map(|_| {
                let start = Instant::now();
                for _ in 0..calls {
                    black_box(filter.enabled(
                        black_box("crate3::module3::deep::inner"),
                        black_box(Level::DEBUG),
                    ));
                }
                start.elapsed().as_nanos() as f64 / calls as f64
            })
            .collect();
        println!("  {:>6} directives   {}", n, stats(times));
    }
}
