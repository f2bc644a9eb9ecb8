//! The cost of one record through the bridge to `log`, each way, beside the
//! same record on the path without the bridge. One case per process: `log`
//! takes one logger and kelvo one global subscriber per process.
//!
//! usage: kelvo-log-bench CASE [RECORDS]   (prints nanoseconds per record)
//!
//! Written records go to /dev/null through an 8 KiB buffer on every path.
//!   log-to-kelvo     log::info! through KelvoLogger into kelvo's line format
//!   kelvo-line       kelvo::info! into the same line format (the path without the bridge)
//!   kelvo-line-located  the same with the fields the bridge adds (module path, file, line)
//!   kelvo-to-log     kelvo::info! through LogSubscriber into env_logger
//!   log-env-logger   log::info! into the same env_logger (the path without the bridge)
//! Refused records:
//!   log-refused-by-kelvo   log::debug! reaching KelvoLogger, refused by an INFO subscriber
//!   log-refused-by-nothing log::debug! reaching a logger that returns at once (the floor of a logger)
//!   log-refused-by-log     log::debug! refused by log's own maximum level, before any logger
//!   kelvo-refused-by-log   kelvo::debug! with LogSubscriber before env_logger at INFO
//!   kelvo-refused          kelvo::debug! with an INFO line printer (the floor)

use std::fs::File;
use std::hint::black_box;
use std::io::BufWriter;
use std::time::Instant;

use kelvo::collect::Collector;
use kelvo::fmt::line::{LinePrinter, Text};
use kelvo::subscriber;
use kelvo::writer::Output;
use kelvo::Level;
use log::LevelFilter;

/// A logger that refuses everything at once: what any logger costs.
struct Refuses;

impl log::Log for Refuses {
    fn enabled(&self, _: &log::Metadata<'_>) -> bool {
        false
    }

    fn log(&self, _: &log::Record<'_>) {}

    fn flush(&self) {}
}

fn dev_null() -> File {
    File::create("/dev/null").expect("/dev/null opens")
}

fn line_printer() -> LinePrinter {
    // Through kelvo's opt-in 8 KiB buffer, as env_logger's below; its guard
    // is kept for the process.
    let (out, guard) = Output::new(dev_null()).buffered();
    std::mem::forget(guard);
    LinePrinter::new(Text::plain(), out)
}

fn env_logger(level: LevelFilter) {
    env_logger::Builder::new()
        .filter_level(level)
        .format_timestamp(None)
        .target(env_logger::Target::Pipe(Box::new(
            BufWriter::with_capacity(8192, dev_null()),
        )))
        .init();
}

fn time(records: u64, mut one: impl FnMut(u64)) -> f64 {
    for i in 0..records / 10 {
        one(i);
    }
    let start = Instant::now();
    for i in 0..records {
        one(black_box(i));
    }
    start.elapsed().as_nanos() as f64 / records as f64
}

fn main() {
    let mut args = std::env::args().skip(1);
    let case = args.next().unwrap_or_default();
    let records: u64 = args
        .next()
        .map_or(1_000_000, |n| n.parse().expect("a count"));
    let (a, b) = ("ann", 2.5f64);
    let ns = match case.as_str() {
        "log-to-kelvo" => {
            subscriber::set_global_default(line_printer()).unwrap();
            kelvo_log::init().unwrap();
            time(records, |i| log::info!("order {} for {} at {}", i, a, b))
        }
        "kelvo-line" => {
            subscriber::set_global_default(line_printer()).unwrap();
            time(records, |i| kelvo::info!("order {} for {} at {}", i, a, b))
        }
        "kelvo-line-located" => {
            subscriber::set_global_default(line_printer()).unwrap();
            time(records, |i| {
                kelvo::info!(
                    { kelvo_log::MODULE_PATH } = module_path!(),
                    { kelvo_log::FILE } = file!(),
                    { kelvo_log::LINE } = line!(),
                    "order {} for {} at {}",
                    i,
                    a,
                    b
                )
            })
        }
        "kelvo-to-log" => {
            env_logger(LevelFilter::Info);
            subscriber::set_global_default(kelvo_log::LogSubscriber::new()).unwrap();
            time(records, |i| kelvo::info!("order {} for {} at {}", i, a, b))
        }
        "log-env-logger" => {
            env_logger(LevelFilter::Info);
            time(records, |i| log::info!("order {} for {} at {}", i, a, b))
        }
        "log-refused-by-kelvo" => {
            subscriber::set_global_default(Collector::new().with_min_level(Level::INFO)).unwrap();
            kelvo_log::KelvoLogger::new()
                .with_max_level(LevelFilter::Trace)
                .init()
                .unwrap();
            time(records, |i| log::debug!("order {} for {} at {}", i, a, b))
        }
        "log-refused-by-nothing" => {
            log::set_logger(&Refuses).unwrap();
            log::set_max_level(LevelFilter::Trace);
            time(records, |i| log::debug!("order {} for {} at {}", i, a, b))
        }
        "log-refused-by-log" => {
            subscriber::set_global_default(Collector::new().with_min_level(Level::INFO)).unwrap();
            kelvo_log::init().unwrap();
            time(records, |i| log::debug!("order {} for {} at {}", i, a, b))
        }
        "kelvo-refused-by-log" => {
            env_logger(LevelFilter::Info);
            subscriber::set_global_default(kelvo_log::LogSubscriber::new()).unwrap();
            time(records, |i| kelvo::debug!("order {} for {} at {}", i, a, b))
        }
        "kelvo-refused" => {
            subscriber::set_global_default(line_printer().with_min_level(Level::INFO)).unwrap();
            time(records, |i| kelvo::debug!("order {} for {} at {}", i, a, b))
        }
        _ => {
            eprintln!("unknown case {:?}; see the source for the list", case);
            std::process::exit(2);
        }
    };
    println!("{:.1}", ns);
}
