//! kelvo events as `log` records.

use std::collections::HashMap;
use std::fmt::Write as _;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Mutex, MutexGuard};

use kelvo::event::Event;
use kelvo::field::Field;
use kelvo::span::NewSpan;
use kelvo::subscriber::Metadata;
use kelvo::{Id, Level, Subscriber};

use crate::guard::crossing;
use crate::level::to_log;

/// A kelvo subscriber that hands every event it wants to `log`'s logger, so
/// that a program on `env_logger` (or any other logger) sees it.
///
/// A record has the event's target and level; its message is the path of
/// spans the event is in, then the event's message and fields:
/// `load:query: found rows=3`. With [`with_spans`](LogSubscriber::with_spans),
/// entering and exiting a span are records too (`load:query: enter table="orders"`,
/// `load:query: exit`).
///
/// What the logger refuses (its own filter, `log`'s maximum level) is
/// refused here, before the event is made. `log`'s maximum level is read
/// when kelvo installs the subscriber: install the logger first.
#[derive(Debug, Default)]
pub struct LogSubscriber {
    spans: bool,
    next_id: AtomicU64,
    open: Mutex<HashMap<Id, OpenSpan>>,
}

#[derive(Debug)]
struct OpenSpan {
    name: String,
    target: String,
    level: Level,
    parent: Option<Id>,
    // Rendered when recorded: only their text is ever needed.
    fields: Vec<(String, String)>,
}

impl LogSubscriber {
    /// Forwards events only.
    pub fn new() -> Self {
        LogSubscriber::default()
    }

    /// Also forwards each entry into a span and each exit from it, when
    /// `spans` is true.
    pub fn with_spans(self, spans: bool) -> Self {
        LogSubscriber { spans, ..self }
    }

    fn open(&self) -> MutexGuard<'_, HashMap<Id, OpenSpan>> {
        // The table stays usable after a panic elsewhere while it was held.
        self.open.lock().unwrap_or_else(|e| e.into_inner())
    }

    /// A record for entering `span` (with its fields) or leaving it.
    fn span_record(&self, span: Id, enter: bool) {
        if !self.spans {
            return;
        }
        let mut text = String::new();
        let (target, level) = {
            let open = self.open();
            let entry = match open.get(&span) {
                Some(entry) => entry,
                None => return,
            };
            path(&open, Some(span), &mut text);
            text.push_str(if enter { "enter" } else { "exit" });
            if enter {
                for (name, value) in &entry.fields {
                    let _ = write!(text, " {}={}", name, value);
                }
            }
            (entry.target.clone(), entry.level)
        };
        forward(&target, level, &text);
    }
}

/// `root:...:innermost: ` for the spans from `span` up, or nothing.
fn path(open: &HashMap<Id, OpenSpan>, mut span: Option<Id>, text: &mut String) {
    let mut names = Vec::new();
    while let Some(entry) = span.and_then(|id| open.get(&id)) {
        names.push(entry.name.as_str());
        span = entry.parent;
    }
    for (i, name) in names.iter().rev().enumerate() {
        text.push_str(if i == 0 { "" } else { ":" });
        text.push_str(name);
    }
    if !names.is_empty() {
        text.push_str(": ");
    }
}

/// Hands one record to `log`'s logger, unless this thread is already
/// crossing between the two libraries.
fn forward(target: &str, level: Level, message: &str) {
    let level = to_log(level);
    if level > log::max_level() {
        return;
    }
    crossing(|| {
        log::logger().log(
            &log::Record::builder()
                .level(level)
                .target(target)
                .args(format_args!("{}", message))
                .build(),
        );
    });
}

// Values are written with kelvo's `Debug` of a field value: its `Display`
// text, and kelvo's marker where the value's own `Debug` or `Display`
// fails, never a panic.
fn render(fields: &[Field<'_>]) -> Vec<(String, String)> {
    fields
        .iter()
        .filter(|f| !f.value.is_empty())
        .map(|f| (f.name.to_string(), format!("{:?}", f.value)))
        .collect()
}

impl Subscriber for LogSubscriber {
    fn level_enabled(&self, level: Level) -> bool {
        to_log(level) <= log::max_level()
    }

    fn enabled(&self, metadata: &Metadata<'_>) -> bool {
        let level = to_log(metadata.level);
        let asked = log::Metadata::builder()
            .level(level)
            .target(metadata.target)
            .build();
        level <= log::max_level() && crossing(|| log::logger().enabled(&asked)).unwrap_or(false)
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let id = Id::from_u64(self.next_id.fetch_add(1, Ordering::Relaxed) + 1);
        let entry = OpenSpan {
            name: span.metadata.name.to_string(),
            target: span.metadata.target.to_string(),
            level: span.metadata.level,
            parent: span.parent,
            fields: render(span.fields),
        };
        self.open().insert(id, entry);
        id
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        let recorded = render(fields);
        let mut open = self.open();
        if let Some(entry) = open.get_mut(&span) {
            for (name, value) in recorded {
                match entry.fields.iter_mut().find(|(n, _)| *n == name) {
                    Some((_, old)) => *old = value,
                    None => entry.fields.push((name, value)),
                }
            }
        }
    }

    fn event(&self, event: &Event<'_>) {
        let mut text = String::new();
        if event.parent.is_some() {
            path(&self.open(), event.parent, &mut text);
        }
        let message = event.fields.iter().filter(|f| f.name == "message");
        let others = event.fields.iter().filter(|f| f.name != "message");
        let mut first = true;
        for field in message.chain(others) {
            let sep = if first { "" } else { " " };
            let _ = match (field.value, field.name == "message") {
                (value, _) if value.is_empty() => continue,
                (value, true) => write!(text, "{}{:?}", sep, value),
                (value, false) => write!(text, "{}{}={:?}", sep, field.name, value),
            };
            first = false;
        }
        forward(event.metadata.target, event.metadata.level, &text);
    }

    fn enter(&self, span: Id) {
        self.span_record(span, true);
    }

    fn exit(&self, span: Id) {
        self.span_record(span, false);
    }

    fn close(&self, span: Id) {
        self.open().remove(&span);
    }
}
