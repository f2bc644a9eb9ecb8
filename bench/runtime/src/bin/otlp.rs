//! The cost of a span to the instrumented thread with the OTLP exporter
//! installed, beside the writing subscribers (JSON lines and lines to
//! /dev/null, a record at a time, and JSON lines through the opt-in 8 KiB
//! buffer) and no subscriber at all, measured in one run, the cases
//! taking turns round by round.
//!
//! The exporter sends to a collector stand-in on 127.0.0.1 that reads each
//! request and answers 200. Its queue holds a whole round, so no span is
//! dropped (a dropped span would cost less than an exported one); it is
//! flushed between rounds, outside the timing.
//!
//! usage: cargo run --release --bin otlp -- [ROUNDS [CALLS]]

use std::hint::black_box;
use std::io::{BufRead, BufReader, Read, Write};
use std::net::TcpListener;
use std::sync::Barrier;
use std::time::{Duration, Instant};

use kelvo::fmt::otlp::{Builder, OtlpExporter};
use kelvo::fmt::JsonLines;
use kelvo::fmt::LinePrinter;
use kelvo::instrument;
use kelvo::subscriber::{self, Dispatch};
use kelvo::writer::Output;

#[inline(never)]
#[instrument]
fn traced(x: u64) -> u64 {
    x.wrapping_mul(3) ^ 1
}

/// Answers 200 to every request, discarding its body.
fn collector() -> u16 {
    let listener = TcpListener::bind("127.0.0.1:0").unwrap();
    let port = listener.local_addr().unwrap().port();
    std::thread::spawn(move || {
        for stream in listener.incoming() {
            let mut stream = match stream {
                Ok(stream) => stream,
                Err(_) => continue,
            };
            let mut reader = BufReader::new(stream.try_clone().unwrap());
            let mut length = 0usize;
            loop {
                let mut line = String::new();
                if reader.read_line(&mut line).unwrap_or(0) == 0 || line == "\r\n" {
                    break;
                }
                if let Some(value) = line.to_ascii_lowercase().strip_prefix("content-length:") {
                    length = value.trim().parse().unwrap_or(0);
                }
            }
            let mut body = vec![0u8; length];
            let _ = reader.read_exact(&mut body);
            let _ = stream.write_all(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }
    });
    port
}

fn dev_null() -> Output {
    Output::create("/dev/null").unwrap()
}

/// /dev/null through an 8 KiB buffer; the guard is kept for the process.
fn buffered() -> Output {
    let (out, guard) = dev_null().buffered();
    std::mem::forget(guard);
    out
}

/// Nanoseconds per call on each of `threads` threads, averaged.
fn round(dispatch: Option<&Dispatch>, threads: usize, calls: u64) -> f64 {
    let barrier = Barrier::new(threads);
    let per_thread: Vec<f64> = std::thread::scope(|s| {
        let handles: Vec<_> = (0..threads)
            .map(|_| {
                s.spawn(|| {
                    let _guard = dispatch.map(|d| subscriber::set_default(d.clone()));
                    barrier.wait();
                    let start = Instant::now();
                    let mut acc = 0u64;
                    for i in 0..calls {
                        acc = acc.wrapping_add(traced(black_box(i)));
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

fn stats(mut values: Vec<f64>) -> (f64, f64, f64) {
    values.sort_by(|a, b| a.partial_cmp(b).unwrap());
    (
        values[values.len() / 2],
        values[0],
        values[values.len() - 1],
    )
}

fn main() {
    let args: Vec<u64> = std::env::args()
        .skip(1)
        .map(|a| a.parse().expect("a number"))
        .collect();
    let rounds = args.first().copied().unwrap_or(9) as usize;
    let calls = args.get(1).copied().unwrap_or(100_000);
    let port = collector();
    for threads in [1usize, 4] {
        let exporter: OtlpExporter = Builder::from_env()
            .endpoint(&format!("http://127.0.0.1:{}/v1/traces", port))
            .max_queue_size(calls as usize * threads)
            .build()
            .unwrap();
        let cases: Vec<(&str, Option<Dispatch>)> = vec![
            ("no subscriber", None),
            (
                "JSON lines to /dev/null",
                Some(Dispatch::new(JsonLines::to_output(dev_null()))),
            ),
            (
                "lines to /dev/null",
                Some(Dispatch::new(LinePrinter::to_output(dev_null()))),
            ),
            (
                "JSON lines, buffered",
                Some(Dispatch::new(JsonLines::to_output(buffered()))),
            ),
            ("OTLP exporter", Some(Dispatch::new(exporter.clone()))),
        ];
        let mut times = vec![Vec::new(); cases.len()];
        for _ in 0..rounds {
            for (i, (_, dispatch)) in cases.iter().enumerate() {
                times[i].push(round(dispatch.as_ref(), threads, calls));
                assert!(
                    exporter.flush(Duration::from_secs(60)),
                    "the collector keeps up between rounds"
                );
            }
        }
        println!(
            "{} thread(s), {} rounds of {} spans per thread: ns per span, median (min-max)",
            threads, rounds, calls
        );
        let medians: Vec<f64> = times.iter().map(|t| stats(t.clone()).0).collect();
        for ((name, _), t) in cases.iter().zip(&times) {
            let (median, min, max) = stats(t.clone());
            println!("  {:<26} {:>8.1} ({:.1}-{:.1})", name, median, min, max);
        }
        // The writing subscribers are the cases between none and the exporter.
        let (exporter_median, writing) = (medians[cases.len() - 1], &medians[1..cases.len() - 1]);
        let cheapest = writing.iter().copied().fold(f64::INFINITY, f64::min);
        println!(
            "  OTLP / cheapest writing subscriber: {:.2}x",
            exporter_median / cheapest
        );
        let s = exporter.stats();
        println!(
            "  exported {}, dropped {}, failed {}",
            s.exported, s.dropped, s.failed
        );
    }
}
