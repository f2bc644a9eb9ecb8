//! The output formats: subscribers that write what they receive.
//!
//! | subscriber | writes |
//! |---|---|
//! | [`TreePrinter`] | an indented tree of spans and events, for people |
//! | [`LinePrinter`] | a line per event and per span close, for people |
//! | [`JsonLines`] | a JSON object per event and per span close, for programs |
//! | [`ChromeTrace`] | a trace in the Trace Event Format, for trace viewers |
//! | [`FlameGraph`] | a flame graph of busy time, as a standalone SVG |
//! | [`otlp::OtlpExporter`] | closed spans, in batches, to an OpenTelemetry collector |
//!
//! The writing ones are built the same way: `stdout()`, `stderr()`,
//! `to_output(Output)` or `create(path)` (the file formats), then the
//! builders, such as `with_min_level(level)`. They keep their spans in the
//! same registry and write through one [`Output`](crate::writer::Output).
//! The exporter, which sends over the network and keeps each span's trace
//! context, is configured by the `OTEL_*` variables or its
//! [`Builder`](otlp::Builder). Whatever way they are installed, what they
//! were given is written (or sent, within a bound) by the time the process
//! exits normally (see [`writer`](crate::writer)).

use std::cell::RefCell;

pub mod chrome;
pub mod flame;
pub mod json;
pub mod line;
pub mod lines;
pub mod otlp;
pub(crate) mod text;
pub mod tree;

pub use chrome::ChromeTrace;
pub use flame::FlameGraph;
pub use json::JsonLines;
pub use line::LinePrinter;
pub use tree::TreePrinter;

thread_local! {
    // The text of the record being formatted on this thread, reused.
    static BUFFER: RefCell<String> = const { RefCell::new(String::new()) };
}

// A buffer that grew for one huge record is not kept at that size.
const KEPT: usize = 64 * 1024;

/// Runs `f` with an empty buffer of this thread.
pub(crate) fn with_buffer<T>(f: impl FnOnce(&mut String) -> T) -> T {
    let mut f = Some(f);
    let reused = BUFFER.try_with(|buffer| {
        let mut buffer = buffer.try_borrow_mut().ok()?;
        buffer.clear();
        let answer = f.take().map(|f| f(&mut buffer));
        if buffer.capacity() > KEPT {
            *buffer = String::new();
        }
        answer
    });
    match (reused, f) {
        (Ok(Some(answer)), _) => answer,
        // The thread is ending, or a format is nested in another.
        (_, Some(f)) => f(&mut String::new()),
        (_, None) => unreachable!("`f` runs once"),
    }
}
