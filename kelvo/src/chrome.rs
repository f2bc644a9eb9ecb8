//! A trace in the Trace Event Format, which trace viewers open.
//!
//! Every time a span is entered and left again on a thread is a complete
//! event (`"ph":"X"`) on that thread, with its start `ts` and duration `dur`
//! in microseconds, `pid`, `tid`, the span's `name`, its target as `cat` and
//! its fields as `args`. Events are instant events (`"ph":"i"`) named by
//! their message. Threads are numbered from 1 in the order they are seen,
//! and named in metadata events.
//!
//! The file is a JSON array, closed when the last handle of the writer is
//! dropped; [`flush`](ChromeTrace::flush) writes out what is buffered
//! before that (viewers also open an array that is not closed yet).
//!
//! ```
//! use kelvo::chrome::ChromeTrace;
//!
//! let path = std::env::temp_dir().join("kelvo-chrome-doc.json");
//! let trace = ChromeTrace::create(&path).unwrap();
//! kelvo::subscriber::with_default(trace, || {
//!     kelvo::info_span!("load").in_scope(|| kelvo::info!("found"));
//! });
//! let text = std::fs::read_to_string(&path).unwrap();
//! assert!(text.contains("\"ph\":\"X\"") && text.trim_end().ends_with(']'));
//! ```

use std::fmt::Write as _;
use std::io;
use std::path::Path;
use std::sync::{Arc, MutexGuard};
use std::time::Instant;

use crate::event::Event;
use crate::field::{Field, FieldValue};
use crate::json;
use crate::level::Level;
use crate::registry::{self, Registry, Shared, Threads};
use crate::span::{Id, NewSpan};
use crate::subscriber::Subscriber;
use crate::writer::Output;

/// Writes a Chrome trace; see the [module](self). Clones share the trace.
#[derive(Clone)]
pub struct ChromeTrace {
    shared: Arc<Shared<State>>,
}

struct State {
    epoch: Instant,
    pid: u32,
    spans: Registry,
    threads: Threads,
    out: Output,
    written: usize,
    text: String,
}

impl ChromeTrace {
    /// Writes the trace to a new file at `path`.
    ///
    /// ```
    /// let trace = kelvo::chrome::ChromeTrace::create(std::env::temp_dir().join("kelvo-chrome-create.json"));
    /// assert!(trace.is_ok());
    /// ```
    pub fn create(path: impl AsRef<Path>) -> io::Result<ChromeTrace> {
        Ok(ChromeTrace::to_output(Output::create(path)?))
    }

    /// Writes the trace to `out`.
    ///
    /// ```
    /// let trace = kelvo::chrome::ChromeTrace::to_output(kelvo::writer::Output::new(Vec::new()));
    /// ```
    pub fn to_output(mut out: Output) -> ChromeTrace {
        out.write_str("[");
        ChromeTrace {
            shared: Shared::new(State {
                epoch: Instant::now(),
                pid: std::process::id(),
                spans: Registry::default(),
                threads: Threads::default(),
                out,
                written: 0,
                text: String::new(),
            }),
        }
    }

    /// Traces `min_level` and the levels above it only. Call it before cloning.
    ///
    /// ```
    /// use kelvo::{chrome::ChromeTrace, writer::Output, Level};
    /// let trace = ChromeTrace::to_output(Output::new(Vec::new())).with_min_level(Level::INFO);
    /// ```
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        Shared::set_min_level(&mut self.shared, min_level);
        self
    }

    /// Sends what is buffered on to the output.
    ///
    /// ```
    /// kelvo::chrome::ChromeTrace::to_output(kelvo::writer::Output::new(Vec::new())).flush();
    /// ```
    pub fn flush(&self) {
        self.state().out.flush();
    }

    fn state(&self) -> MutexGuard<'_, State> {
        self.shared.lock()
    }
}

impl State {
    fn micros(&self, at: Instant) -> f64 {
        at.saturating_duration_since(self.epoch).as_secs_f64() * 1e6
    }

    /// Writes one trace event: `head` is its members before `args`.
    fn write(&mut self, head: std::fmt::Arguments<'_>, args: &[Field<'_>]) {
        let mut text = std::mem::take(&mut self.text);
        text.clear();
        text.push_str(if self.written == 0 { "\n" } else { ",\n" });
        let _ = text.write_fmt(head);
        text.push_str(",\"args\":");
        json::fields(&mut text, args);
        text.push('}');
        self.out.write_str(&text);
        self.written += 1;
        self.text = text;
    }

    /// The current thread's number, named in a metadata event when it is new.
    fn thread(&mut self) -> u64 {
        let pid = self.pid;
        let (stack, new) = self.threads.current();
        let tid = stack.number;
        if new {
            let name = FieldValue::Str(registry::thread_label());
            let name = [Field {
                name: "name".into(),
                value: name,
            }];
            self.write(
                format_args!(
                    "{{\"ph\":\"M\",\"name\":\"thread_name\",\"pid\":{},\"tid\":{}",
                    pid, tid
                ),
                &name,
            );
        }
        tid
    }
}

impl Drop for State {
    fn drop(&mut self) {
        self.out.write_str("\n]\n");
    }
}

/// `s` as a JSON string.
fn quoted(s: &str) -> String {
    let mut text = String::new();
    json::string(&mut text, s);
    text
}

impl Subscriber for ChromeTrace {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.shared.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        self.state().spans.open(span)
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        self.state().spans.record(span, fields);
    }

    fn event(&self, event: &Event<'_>) {
        let now = Instant::now();
        let meta = event.metadata;
        let message = event.fields.iter().find(|f| f.name == "message");
        let name = match message.map(|f| &f.value) {
            Some(FieldValue::Str(text) | FieldValue::Display(text) | FieldValue::Debug(text)) => {
                text.as_str()
            }
            _ => meta.name,
        };
        let mut state = self.state();
        let tid = state.thread();
        let (ts, pid) = (state.micros(now), state.pid);
        state.write(
            format_args!(
                "{{\"ph\":\"i\",\"s\":\"t\",\"name\":{},\"cat\":{},\"ts\":{:.3},\"pid\":{},\"tid\":{}",
                quoted(name),
                quoted(meta.target),
                ts,
                pid,
                tid
            ),
            event.fields,
        );
    }

    fn enter(&self, span: Id) {
        let now = Instant::now();
        let mut state = self.state();
        state.thread();
        state.threads.current().0.entered.push((span, now));
    }

    fn exit(&self, span: Id) {
        let now = Instant::now();
        let mut guard = self.state();
        let state = &mut *guard;
        let tid = state.thread();
        let since = match state.threads.current().0.exit(span) {
            Some((since, _)) => since,
            None => return,
        };
        if let Some(data) = state.spans.get(span) {
            let head = format!(
                "{{\"ph\":\"X\",\"name\":{},\"cat\":{},\"ts\":{:.3},\"dur\":{:.3},\"pid\":{},\"tid\":{}",
                quoted(&data.name),
                quoted(&data.target),
                state.micros(since),
                (now - since).as_secs_f64() * 1e6,
                state.pid,
                tid
            );
            let fields = data.fields.clone();
            state.write(format_args!("{}", head), &fields);
        }
    }

    fn close(&self, span: Id) {
        self.state().spans.close(span);
    }
}
