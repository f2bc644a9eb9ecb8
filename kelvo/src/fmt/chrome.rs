//! A trace in the Trace Event Format, which trace viewers open.
//!
//! Every time a span is entered and left again on a thread is a complete
//! event (`"ph":"X"`) on that thread, with its start `ts` and duration `dur`
//! in microseconds, `pid`, `tid`, the span's `name`, its target as `cat` and
//! its fields as `args`. Events are instant events (`"ph":"i"`) named by
//! their message. Threads are numbered from 1 in the order they are seen,
//! and named in metadata events.
//!
//! The file is a JSON array. It is closed on [`finish`](ChromeTrace::finish),
//! when the last handle of the writer is dropped, and when the process
//! exits (so also for the global default); what comes after is not written.
//!
//! ```
//! use kelvo::fmt::ChromeTrace;
//!
//! let path = std::env::temp_dir().join("kelvo-chrome-doc.json");
//! let trace = ChromeTrace::create(&path).unwrap();
//! kelvo::subscriber::with_default(trace.clone(), || {
//!     kelvo::info_span!("load").in_scope(|| kelvo::info!("found"));
//! });
//! trace.finish();
//! let text = std::fs::read_to_string(&path).unwrap();
//! assert!(text.contains("\"ph\":\"X\"") && text.trim_end().ends_with(']'));
//! ```

use std::fmt::Write as _;
use std::io;
use std::path::Path;
use std::sync::{Arc, Mutex};

use super::json;
use super::with_buffer;
use crate::clock::Time;
use crate::exit::{self, Finish};
use crate::field::{Field, ValueRef};
use crate::level::Level;
use crate::metadata::{Event, Id, NewSpan};
use crate::registry::{with_thread_label, Registry, Stack, Threads};
use crate::subscriber::Subscriber;
use crate::sync::lock;
use crate::writer::Output;

/// Writes a Chrome trace; see the [module](self). Clones share the trace.
#[derive(Clone)]
pub struct ChromeTrace {
    shared: Arc<Shared>,
    min_level: Level,
}

struct Shared {
    epoch: Time,
    pid: u32,
    spans: Registry,
    // When each entered span was entered, per thread.
    threads: Threads<Time>,
    file: Mutex<File>,
}

struct File {
    out: Output,
    written: usize,
    finished: bool,
}

impl ChromeTrace {
    /// Writes the trace to a new file at `path`.
    ///
    /// ```
    /// let trace = kelvo::fmt::ChromeTrace::create(std::env::temp_dir().join("kelvo-chrome-create.json"));
    /// assert!(trace.is_ok());
    /// ```
    pub fn create(path: impl AsRef<Path>) -> io::Result<ChromeTrace> {
        Ok(ChromeTrace::to_output(Output::create(path)?))
    }

    /// Writes the trace to `out`.
    ///
    /// ```
    /// let trace = kelvo::fmt::ChromeTrace::to_output(kelvo::writer::Output::new(Vec::new()));
    /// ```
    pub fn to_output(out: Output) -> ChromeTrace {
        out.write_str("[");
        let shared = Arc::new(Shared {
            epoch: Time::now(),
            pid: std::process::id(),
            spans: Registry::default(),
            threads: Threads::default(),
            file: Mutex::new(File {
                out,
                written: 0,
                finished: false,
            }),
        });
        exit::finish_at_exit(&shared);
        ChromeTrace {
            shared,
            min_level: Level::TRACE,
        }
    }

    /// Traces `min_level` and the levels above it only.
    ///
    /// ```
    /// use kelvo::{fmt::ChromeTrace, writer::Output, Level};
    /// let trace = ChromeTrace::to_output(Output::new(Vec::new())).with_min_level(Level::INFO);
    /// ```
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        self.min_level = min_level;
        self
    }

    /// Writes what the output buffers; the array stays open.
    ///
    /// ```
    /// kelvo::fmt::ChromeTrace::to_output(kelvo::writer::Output::new(Vec::new())).flush();
    /// ```
    pub fn flush(&self) {
        lock(&self.shared.file).out.flush();
    }

    /// Closes the array and flushes: the trace is complete, and what comes
    /// later is not written.
    ///
    /// ```
    /// kelvo::fmt::ChromeTrace::to_output(kelvo::writer::Output::new(Vec::new())).finish();
    /// ```
    pub fn finish(&self) {
        self.shared.finish();
    }
}

impl Shared {
    fn micros(&self, at: Time) -> f64 {
        at.saturating_duration_since(self.epoch).as_secs_f64() * 1e6
    }

    /// Writes one trace event: `head` writes its members before those
    /// `args` writes. Both write into a buffer of the thread before the
    /// file is locked, which is held only to hand the text over.
    fn write(&self, head: impl FnOnce(&mut String), args: impl FnOnce(&mut String)) {
        with_buffer(|text| {
            text.push_str(",\n{");
            head(text);
            text.push_str(",\"args\":");
            args(text);
            text.push('}');
            let mut file = lock(&self.file);
            if file.finished {
                return;
            }
            // The first event has no comma before it.
            let skip = if file.written == 0 { 1 } else { 0 };
            file.out.write_str(&text[skip..]);
            file.written += 1;
        });
    }

    /// Does `f` with the current thread's entries; the thread's number,
    /// named in a metadata event when it is new, and what `f` answers.
    fn on_thread<T>(&self, f: impl FnOnce(&mut Stack<Time>) -> T) -> (u64, T) {
        let (tid, new, answer) = self
            .threads
            .with_current(|stack, new| (stack.number, new, f(stack)));
        if new {
            with_thread_label(|label| {
                let name = [Field::new("name", label)];
                self.write(
                    |text| {
                        let _ = write!(
                            text,
                            "\"ph\":\"M\",\"name\":\"thread_name\",\"pid\":{},\"tid\":{}",
                            self.pid, tid
                        );
                    },
                    |text| json::fields(text, &name),
                );
            });
        }
        (tid, answer)
    }
}

impl Finish for Shared {
    fn finish(&self) {
        let mut file = lock(&self.file);
        if !file.finished {
            file.finished = true;
            file.out.write_str("\n]\n");
            file.out.flush();
        }
    }
}

impl Drop for Shared {
    fn drop(&mut self) {
        Finish::finish(self);
    }
}

impl Subscriber for ChromeTrace {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        self.shared.spans.open(span, None, ())
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        self.shared.spans.record(span, fields);
    }

    fn event(&self, event: &Event<'_>) {
        let now = Time::now();
        let shared = &*self.shared;
        let meta = event.metadata;
        let message = event.fields.iter().find(|f| f.name == "message");
        let (tid, ()) = shared.on_thread(|_| ());
        shared.write(
            |text| {
                text.push_str("\"ph\":\"i\",\"s\":\"t\",\"name\":");
                match message.map(|f| f.value) {
                    Some(ValueRef::Str(v) | ValueRef::Formatted(v)) => json::string(text, v),
                    Some(ValueRef::Display(v)) => json::formatted(text, format_args!("{}", v)),
                    Some(ValueRef::Debug(v)) => json::formatted(text, format_args!("{:?}", v)),
                    _ => json::string(text, meta.name),
                }
                text.push_str(",\"cat\":");
                json::string(text, meta.target);
                let _ = write!(
                    text,
                    ",\"ts\":{:.3},\"pid\":{},\"tid\":{}",
                    shared.micros(now),
                    shared.pid,
                    tid
                );
            },
            |text| json::fields(text, event.fields),
        );
    }

    fn enter(&self, span: Id) {
        let now = Time::now();
        self.shared
            .on_thread(|stack| stack.entered.push((span, now)));
    }

    fn exit(&self, span: Id) {
        let now = Time::now();
        let shared = &*self.shared;
        let (tid, since) = match shared.on_thread(|stack| stack.exit(span)) {
            (tid, Some(since)) => (tid, since),
            (_, None) => return,
        };
        if let Some(data) = shared.spans.get(Some(span)) {
            shared.write(
                |text| {
                    text.push_str("\"ph\":\"X\",\"name\":");
                    json::string(text, &data.name);
                    text.push_str(",\"cat\":");
                    json::string(text, &data.target);
                    let _ = write!(
                        text,
                        ",\"ts\":{:.3},\"dur\":{:.3},\"pid\":{},\"tid\":{}",
                        shared.micros(since),
                        now.saturating_duration_since(since).as_secs_f64() * 1e6,
                        shared.pid,
                        tid
                    );
                },
                // The span's fields are locked only while their kept text is
                // copied into the record, never while the file is written:
                // a slow output must not hold up values recorded on the span.
                |text| {
                    data.live()
                        .fields
                        .with_borrowed(|fields| json::fields(text, fields))
                },
            );
        }
    }

    fn close(&self, span: Id) {
        self.shared.spans.close(span);
    }
}
