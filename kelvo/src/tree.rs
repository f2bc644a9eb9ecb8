//! A subscriber that prints spans and events as an indented tree.
//!
//! ```text
//! ┌ INFO shop: checkout{order=42 user="ann"}
//! │ ┌ DEBUG shop::stock: reserve{sku="A-1"}
//! │ │ • DEBUG shop::stock: return=2
//! │ └ reserve 35µs (busy 12µs)
//! │ • WARN shop: stock is low left=1
//! └ checkout 1.20ms (busy 410µs)
//! ```
//!
//! A span is printed when it is made, with its fields, and again when it
//! closes, with the time it was open and the time it was entered (busy).
//! Events print under their parent. Depth follows the parent links, so the
//! spans of futures that run interleaved still indent under their own
//! parents; when the output moves on to another span than the one the lines
//! above belong to, a line `↳ name{fields}` says which one it is.

use std::collections::HashMap;
use std::fmt::Write as _;
use std::io::{self, Write};
use std::sync::Mutex;
use std::time::{Duration, Instant};

use crate::event::Event;
use crate::field::{Field, FieldValue};
use crate::level::Level;
use crate::span::{Id, NewSpan};
use crate::subscriber::Subscriber;

/// Prints spans and events as a tree to a writer.
///
/// ```
/// use kelvo::tree::TreePrinter;
/// use kelvo::{info, info_span, subscriber, Level};
///
/// let printer = TreePrinter::stdout().with_min_level(Level::INFO).without_durations();
/// subscriber::with_default(printer, || {
///     let span = info_span!("checkout", order = 42);
///     let _entered = span.enter();
///     info!("paid");
/// });
/// // ┌ INFO rust_out: checkout{order=42}
/// // │ • INFO rust_out: paid
/// // └ checkout
/// ```
pub struct TreePrinter {
    min_level: Level,
    durations: bool,
    state: Mutex<State>,
}

struct State {
    out: Box<dyn Write + Send>,
    next_id: u64,
    open: HashMap<Id, Open>,
    // The span that the last line printed belongs to.
    current: Option<Id>,
}

struct Open {
    name: String,
    // The name and the fields given when the span was made.
    label: String,
    parent: Option<Id>,
    depth: usize,
    opened: Instant,
    busy: Duration,
    // Entries on all threads, and since when the span has been entered.
    entered: usize,
    entered_since: Option<Instant>,
}

impl TreePrinter {
    /// Prints to standard output.
    pub fn stdout() -> Self {
        TreePrinter::to_writer(io::stdout())
    }

    /// Prints to `out`.
    pub fn to_writer(out: impl Write + Send + 'static) -> Self {
        TreePrinter {
            min_level: Level::TRACE,
            durations: true,
            state: Mutex::new(State {
                out: Box::new(out),
                next_id: 1,
                open: HashMap::new(),
                current: None,
            }),
        }
    }

    /// Prints `min_level` and the levels above it only.
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        self.min_level = min_level;
        self
    }

    /// Leaves the times out of the closing lines (for output that must not vary).
    pub fn without_durations(mut self) -> Self {
        self.durations = false;
        self
    }

    fn state(&self) -> std::sync::MutexGuard<'_, State> {
        self.state
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }
}

impl State {
    /// The depth of a child of `parent`: one more than the parent's, 0 at the root.
    fn depth_under(&self, parent: Option<Id>) -> usize {
        parent
            .and_then(|id| self.open.get(&id))
            .map_or(0, |open| open.depth + 1)
    }

    /// Says which span the next line belongs to, when it is not the one of the lines above.
    fn switch_to(&mut self, span: Option<Id>) {
        if span == self.current {
            return;
        }
        self.current = span;
        let marker = span
            .and_then(|id| self.open.get(&id))
            .map(|open| (open.depth, format!("↳ {}", open.label)));
        if let Some((depth, text)) = marker {
            self.line(depth, &text);
        }
    }

    fn line(&mut self, depth: usize, text: &str) {
        let bars = "│ ".repeat(depth);
        // A subscriber has nowhere to report its own output errors.
        let _ = writeln!(self.out, "{}{}", bars, text);
    }
}

/// `name=value` pairs; an event's message comes first, bare; empty fields are left out.
pub(crate) fn render_fields(fields: &[Field<'_>]) -> String {
    let mut text = String::new();
    let message = fields.iter().filter(|f| f.name == "message");
    let others = fields.iter().filter(|f| f.name != "message");
    for field in message.chain(others) {
        let sep = if text.is_empty() { "" } else { " " };
        match (&field.value, field.name == "message") {
            (FieldValue::Empty, _) => continue,
            (value, true) => write!(text, "{}{}", sep, value),
            (value, false) => write!(text, "{}{}={}", sep, field.name, value),
        }
        .expect("writing to a String cannot fail");
    }
    text
}

pub(crate) fn render_duration(d: Duration) -> String {
    let micros = d.as_micros();
    if micros < 1_000 {
        format!("{}µs", micros)
    } else if micros < 1_000_000 {
        format!("{:.2}ms", micros as f64 / 1e3)
    } else {
        format!("{:.2}s", d.as_secs_f64())
    }
}

impl Subscriber for TreePrinter {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let mut state = self.state();
        let id = Id::from_u64(state.next_id);
        state.next_id += 1;
        let depth = state.depth_under(span.parent);
        let fields = render_fields(span.fields);
        let braced = if fields.is_empty() {
            String::new()
        } else {
            format!("{{{}}}", fields)
        };
        let meta = span.metadata;
        let label = format!("{}{}", meta.name, braced);
        state.switch_to(span.parent);
        state.line(
            depth,
            &format!("┌ {} {}: {}", meta.level, meta.target, label),
        );
        state.open.insert(
            id,
            Open {
                name: meta.name.to_string(),
                label,
                parent: span.parent,
                depth,
                opened: Instant::now(),
                busy: Duration::ZERO,
                entered: 0,
                entered_since: None,
            },
        );
        state.current = Some(id);
        id
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        let mut state = self.state();
        if let Some(depth) = state.open.get(&span).map(|open| open.depth) {
            state.switch_to(Some(span));
            let text = format!("├ recorded {}", render_fields(fields));
            state.line(depth, &text);
        }
    }

    fn follows_from(&self, span: Id, cause: Id) {
        let mut state = self.state();
        let cause_name = state.open.get(&cause).map(|open| open.name.clone());
        if let Some(depth) = state.open.get(&span).map(|open| open.depth) {
            let cause_name = cause_name.unwrap_or_else(|| format!("span {}", cause.into_u64()));
            state.switch_to(Some(span));
            state.line(depth, &format!("├ follows from {}", cause_name));
        }
    }

    fn event(&self, event: &Event<'_>) {
        let mut state = self.state();
        let depth = state.depth_under(event.parent);
        let meta = event.metadata;
        let text = format!(
            "• {} {}: {}",
            meta.level,
            meta.target,
            render_fields(event.fields)
        );
        state.switch_to(event.parent);
        state.line(depth, &text);
    }

    fn enter(&self, span: Id) {
        if let Some(open) = self.state().open.get_mut(&span) {
            if open.entered == 0 {
                open.entered_since = Some(Instant::now());
            }
            open.entered += 1;
        }
    }

    fn exit(&self, span: Id) {
        if let Some(open) = self.state().open.get_mut(&span) {
            open.entered = open.entered.saturating_sub(1);
            if open.entered == 0 {
                if let Some(since) = open.entered_since.take() {
                    open.busy += since.elapsed();
                }
            }
        }
    }

    fn close(&self, span: Id) {
        let mut state = self.state();
        if state.open.contains_key(&span) {
            state.switch_to(Some(span));
        }
        if let Some(open) = state.open.remove(&span) {
            let text = if self.durations {
                format!(
                    "└ {} {} (busy {})",
                    open.name,
                    render_duration(open.opened.elapsed()),
                    render_duration(open.busy)
                )
            } else {
                format!("└ {}", open.name)
            };
            state.line(open.depth, &text);
            state.current = open.parent;
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn durations_pick_a_readable_unit() {
        let cases = [
            (Duration::from_nanos(999), "0µs"),
            (Duration::from_micros(999), "999µs"),
            (Duration::from_micros(1_000), "1.00ms"),
            (Duration::from_micros(12_345), "12.35ms"),
            (Duration::from_millis(999_999), "1000.00s"),
            (Duration::from_secs(2), "2.00s"),
        ];
        for (d, want) in cases {
            assert_eq!(render_duration(d), want, "{:?}", d);
        }
    }
}
