//! Subscribers that write one record per event and per span close.
//!
//! [`Lines`] keeps the open spans and hands each record to a [`Format`],
//! which turns it into text: [`line::Text`](super::line::Text) for people,
//! [`json::Json`](super::json::Json) for programs. Each record is formatted
//! into a buffer of the thread, with no lock held, and written whole.
//!
//! ```
//! use kelvo::fmt::lines::{Format, Kind, Lines, Record};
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

use std::sync::Arc;
use std::time::Duration;

use super::with_buffer;
use crate::clock::Time;
use crate::field::Field;
use crate::level::Level;
use crate::metadata::{Event, Id, NewSpan};
use crate::registry::{with_path, with_thread_label, Registry};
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
/// use kelvo::fmt::lines::{Format, Record};
///
/// struct Levels;
///
/// impl Format for Levels {
///     fn write(&self, record: &Record<'_>, text: &mut String) {
///         text.push_str(record.level.as_str());
///         text.push('\n');
///     }
/// }
/// # let _ = kelvo::fmt::lines::Lines::new(Levels, kelvo::writer::Output::stdout());
/// ```
pub trait Format: Send + Sync + 'static {
    /// Appends the text of `record` to `text`, its line end included.
    fn write(&self, record: &Record<'_>, text: &mut String);
}

/// A subscriber that writes a record per event and per span close through
/// the format `F`. Clones share the output and the open spans.
///
/// ```
/// use kelvo::fmt::{lines::Lines, json::Json};
/// use kelvo::writer::Output;
///
/// let lines = Lines::new(Json, Output::stdout());
/// kelvo::subscriber::with_default(lines, || kelvo::info!("hello"));
/// ```
pub struct Lines<F> {
    shared: Arc<Shared<F>>,
    min_level: Level,
}

struct Shared<F> {
    format: F,
    start: Time,
    spans: Registry,
    out: Output,
}

impl<F> Clone for Lines<F> {
    fn clone(&self) -> Self {
        Lines {
            shared: Arc::clone(&self.shared),
            min_level: self.min_level,
        }
    }
}

impl<F: Format> Lines<F> {
    /// Writes every level through `format` to `out`.
    ///
    /// ```
    /// use kelvo::fmt::{lines::Lines, json::Json};
    /// let lines = Lines::new(Json, kelvo::writer::Output::stderr());
    /// ```
    pub fn new(format: F, out: Output) -> Self {
        Lines {
            shared: Arc::new(Shared {
                format,
                start: Time::now(),
                spans: Registry::default(),
                out,
            }),
            min_level: Level::TRACE,
        }
    }

    /// Writes `min_level` and the levels above it only.
    ///
    /// ```
    /// use kelvo::{fmt::LinePrinter, Level};
    /// let printer = LinePrinter::stderr().with_min_level(Level::WARN);
    /// ```
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        self.min_level = min_level;
        self
    }

    /// Writes what the output buffers (only a [buffered](Output::buffered) one does).
    ///
    /// ```
    /// kelvo::fmt::LinePrinter::stdout().flush();
    /// ```
    pub fn flush(&self) {
        self.shared.out.flush();
    }
}

impl<F: Format> Shared<F> {
    fn emit(
        &self,
        kind: Kind,
        now: Time,
        level: Level,
        target: &str,
        spans: &[&str],
        fields: &[Field<'_>],
    ) {
        let time = now.saturating_duration_since(self.start);
        with_thread_label(|thread| {
            with_buffer(|text| {
                let record = Record {
                    kind,
                    time,
                    level,
                    thread,
                    target,
                    spans,
                    fields,
                };
                self.format.write(&record, text);
                self.out.write_str(text);
            })
        });
    }
}

impl<F: Format> Subscriber for Lines<F> {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        self.shared.spans.open(span, Some(Time::now()), ())
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        self.shared.spans.record(span, fields);
    }

    fn event(&self, event: &Event<'_>) {
        let shared = &*self.shared;
        let parent = shared.spans.get(event.parent);
        let meta = event.metadata;
        let emit = |path: &[&str]| {
            shared.emit(
                Kind::Event,
                Time::now(),
                meta.level,
                meta.target,
                path,
                event.fields,
            )
        };
        // Outside any span there is no path to gather: the room for one
        // costs more to clear than the rest of a short event's setup.
        match parent.as_deref() {
            None => emit(&[]),
            leaf => with_path(leaf, emit),
        }
    }

    fn enter(&self, span: Id) {
        self.shared.spans.enter(span, Time::now());
    }

    fn exit(&self, span: Id) {
        self.shared.spans.exit(span, Time::now());
    }

    fn close(&self, span: Id) {
        let shared = &*self.shared;
        if let Some(data) = shared.spans.close(span) {
            // One clock read for the close and the record's time.
            let now = Time::now();
            // Out of the registry, the span gets no more records: its
            // fields are taken, and written with no lock held.
            let fields = std::mem::take(&mut data.live().fields);
            let kind = Kind::Close {
                open: data.opened.map_or(Duration::ZERO, |opened| {
                    now.saturating_duration_since(opened)
                }),
                busy: data.busy(),
            };
            data.with_path(|path| {
                fields.with_borrowed(|fields| {
                    shared.emit(kind, now, data.level, &data.target, path, fields)
                })
            });
        }
    }
}
