//! Subscribers that write one record per event and per span close.
//!
//! [`Lines`] keeps the open spans and hands each record to a [`Format`],
//! which turns it into text: [`line::Text`](crate::line::Text) for people,
//! [`json::Json`](crate::json::Json) for programs.
//!
//! ```
//! use kelvo::format::{Format, Kind, Lines, Record};
//! use kelvo::writer::Output;
//!
//! /// Only the names of the spans that close.
//! struct Closes;
//!
//! impl Format for Closes {
//!     fn write(&self, record: &Record<'_>, text: &mut String) {
//!         if let Kind::Close { .. } = record.kind {
//!             text.push_str(record.spans.last().unwrap());
//!             text.push('\n');
//!         }
//!     }
//! }
//!
//! let lines = Lines::new(Closes, Output::stdout());
//! kelvo::subscriber::with_default(lines, || {
//!     kelvo::info_span!("work").in_scope(|| {});
//! });
//! ```

use std::sync::{Arc, MutexGuard};
use std::time::{Duration, Instant};

use crate::event::Event;
use crate::field::Field;
use crate::level::Level;
use crate::registry::{self, Registry, Shared};
use crate::span::{Id, NewSpan};
use crate::subscriber::Subscriber;
use crate::writer::Output;

/// What a record is about.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Kind {
    /// An event.
    Event,
    /// A span closed, after being open for `open`, entered for `busy` of it.
    Close {
        /// From when the span was made to its close.
        open: Duration,
        /// The time it was entered on some thread.
        busy: Duration,
    },
}

/// One event or span close, as a [`Format`] sees it.
#[derive(Debug)]
pub struct Record<'a> {
    /// An event or a close.
    pub kind: Kind,
    /// Since the subscriber was made.
    pub time: Duration,
    /// The event's or span's level.
    pub level: Level,
    /// The thread's name, or its id when it has none.
    pub thread: &'a str,
    /// The event's or span's target.
    pub target: &'a str,
    /// The names of the spans it is in, the root first; for a close, the
    /// closing span is the last.
    pub spans: &'a [&'a str],
    /// The event's fields, or the closing span's.
    pub fields: &'a [Field<'a>],
}

/// Turns records into text.
///
/// ```
/// use kelvo::format::{Format, Record};
///
/// struct Levels;
///
/// impl Format for Levels {
///     fn write(&self, record: &Record<'_>, text: &mut String) {
///         text.push_str(record.level.as_str());
///         text.push('\n');
///     }
/// }
/// # let _ = kelvo::format::Lines::new(Levels, kelvo::writer::Output::stdout());
/// ```
pub trait Format: Send + Sync + 'static {
    /// Appends the text of `record` to `text`, its line end included.
    fn write(&self, record: &Record<'_>, text: &mut String);
}

/// A subscriber that writes a record per event and per span close through
/// the format `F`. Clones share the output, which is flushed when the last
/// one is dropped or on [`flush`](Lines::flush).
///
/// ```
/// use kelvo::format::Lines;
/// use kelvo::json::Json;
/// use kelvo::writer::Output;
///
/// let lines = Lines::new(Json, Output::stdout());
/// kelvo::subscriber::with_default(lines.clone(), || kelvo::info!("hello"));
/// lines.flush();
/// ```
pub struct Lines<F> {
    shared: Arc<Shared<State<F>>>,
}

struct State<F> {
    format: F,
    start: Instant,
    spans: Registry,
    out: Output,
    // Reused between records.
    text: String,
}

impl<F> Clone for Lines<F> {
    fn clone(&self) -> Self {
        Lines {
            shared: Arc::clone(&self.shared),
        }
    }
}

impl<F: Format> Lines<F> {
    /// Writes every level through `format` to `out`.
    ///
    /// ```
    /// let lines = kelvo::format::Lines::new(kelvo::json::Json, kelvo::writer::Output::stderr());
    /// ```
    pub fn new(format: F, out: Output) -> Self {
        Lines {
            shared: Shared::new(State {
                format,
                start: Instant::now(),
                spans: Registry::default(),
                out,
                text: String::new(),
            }),
        }
    }

    /// Writes `min_level` and the levels above it only. Call it before cloning.
    ///
    /// ```
    /// use kelvo::{line::LinePrinter, Level};
    /// let printer = LinePrinter::stderr().with_min_level(Level::WARN);
    /// ```
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        Shared::set_min_level(&mut self.shared, min_level);
        self
    }

    /// Sends what is buffered on to the output.
    ///
    /// ```
    /// kelvo::line::LinePrinter::stdout().flush();
    /// ```
    pub fn flush(&self) {
        self.state().out.flush();
    }

    fn state(&self) -> MutexGuard<'_, State<F>> {
        self.shared.lock()
    }
}

impl<F: Format> State<F> {
    fn emit(&mut self, kind: Kind, level: Level, target: &str, spans: &[&str], fields: &[Field<'_>]) {
        let thread = registry::thread_label();
        let record = Record {
            kind,
            time: self.start.elapsed(),
            level,
            thread: &thread,
            target,
            spans,
            fields,
        };
        self.text.clear();
        self.format.write(&record, &mut self.text);
        self.out.write_str(&self.text);
    }
}

impl<F: Format> Subscriber for Lines<F> {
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
        let mut guard = self.state();
        let state = &mut *guard;
        let path: Vec<String> = state.spans.path(event.parent).iter().map(|s| s.to_string()).collect();
        let path: Vec<&str> = path.iter().map(String::as_str).collect();
        let meta = event.metadata;
        state.emit(Kind::Event, meta.level, meta.target, &path, event.fields);
    }

    fn enter(&self, span: Id) {
        self.state().spans.enter(span, Instant::now());
    }

    fn exit(&self, span: Id) {
        self.state().spans.exit(span, Instant::now());
    }

    fn close(&self, span: Id) {
        let mut guard = self.state();
        let state = &mut *guard;
        if let Some(data) = state.spans.close(span) {
            let mut path: Vec<String> = state.spans.path(data.parent).iter().map(|s| s.to_string()).collect();
            path.push(data.name.clone());
            let path: Vec<&str> = path.iter().map(String::as_str).collect();
            let kind = Kind::Close {
                open: data.opened.elapsed(),
                busy: data.busy,
            };
            state.emit(kind, data.level, &data.target, &path, &data.fields);
        }
    }
}
