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

use std::fmt::Write as _;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Arc, Mutex};

use super::text::{push_duration, push_escaped, push_fields};
use super::with_buffer;
use crate::clock::Time;
use crate::field::Field;
use crate::level::Level;
use crate::metadata::{Event, Id, NewSpan};
use crate::registry::{Registry, SpanData};
use crate::subscriber::Subscriber;
use crate::sync::lock;
use crate::writer::Output;

/// Prints spans and events as a tree. Clones share the output.
///
/// ```
/// use kelvo::fmt::TreePrinter;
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
#[derive(Clone)]
pub struct TreePrinter {
    min_level: Level,
    durations: bool,
    shared: Arc<Shared>,
}

// Each span keeps its label: its name and the fields it was made with.
type Span = SpanData<Label>;

/// A span's label, inline when short, as most are: the span then needs no
/// allocation of its own for it.
enum Label {
    Inline { len: u8, bytes: [u8; INLINE] },
    Long(Box<str>),
}

const INLINE: usize = 62;

impl Label {
    fn new(text: &str) -> Label {
        match u8::try_from(text.len()) {
            Ok(len) if text.len() <= INLINE => {
                let mut bytes = [0; INLINE];
                bytes[..text.len()].copy_from_slice(text.as_bytes());
                Label::Inline { len, bytes }
            }
            _ => Label::Long(Box::from(text)),
        }
    }

    fn as_str(&self) -> &str {
        match self {
            // Whole text, copied as it was: always valid.
            Label::Inline { len, bytes } => {
                std::str::from_utf8(&bytes[..usize::from(*len)]).unwrap_or_default()
            }
            Label::Long(text) => text,
        }
    }
}

struct Shared {
    spans: Registry<Label>,
    out: Output,
    // The span that the last line printed belongs to; held while a line is
    // written, so that lines and the markers before them stay together.
    current: Mutex<Option<Id>>,
    // The same, as an id or 0, read without the lock: whether a line will
    // want a marker is guessed before, so that the lock is held for
    // nothing but the write.
    seen: AtomicU64,
}

impl TreePrinter {
    /// Prints to standard output.
    pub fn stdout() -> Self {
        TreePrinter::to_output(Output::stdout())
    }

    /// Prints to standard error.
    pub fn stderr() -> Self {
        TreePrinter::to_output(Output::stderr())
    }

    /// Prints to `out`.
    ///
    /// ```
    /// use kelvo::{fmt::TreePrinter, writer::Output};
    /// let printer = TreePrinter::to_output(Output::new(Vec::new()));
    /// ```
    pub fn to_output(out: Output) -> Self {
        TreePrinter {
            min_level: Level::TRACE,
            durations: true,
            shared: Arc::new(Shared {
                spans: Registry::default(),
                out,
                current: Mutex::new(None),
                seen: AtomicU64::new(0),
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

    /// Writes what the output buffers (only a [buffered](Output::buffered) one does).
    pub fn flush(&self) {
        self.shared.out.flush();
    }
}

fn bars(text: &mut String, depth: usize) {
    for _ in 0..depth {
        text.push_str("│ ");
    }
}

impl Shared {
    /// Writes a line at `depth` that belongs to `span`, after a marker
    /// `↳ label` when the lines above belong to another one; `then` is
    /// the span the next line continues. `line` writes the text.
    ///
    /// The marker and the line are written in one piece, and both are
    /// formatted before the lock is taken: it is held only to tell whether
    /// the marker is wanted and to hand the text over.
    fn line(
        &self,
        span: (Option<Id>, Option<&Span>),
        then: Option<Id>,
        depth: usize,
        line: impl FnOnce(&mut String),
    ) {
        let key = |id: Option<Id>| id.map_or(0, Id::into_u64);
        let marker = |text: &mut String| {
            if let Some(data) = span.1 {
                bars(text, data.depth);
                text.push_str("↳ ");
                text.push_str(data.extra.as_str());
                text.push('\n');
            }
        };
        with_buffer(|text| {
            let mut marked = span.1.is_some() && self.seen.load(Ordering::Relaxed) != key(span.0);
            if marked {
                marker(text);
            }
            let mut start = text.len();
            bars(text, depth);
            line(text);
            text.push('\n');
            loop {
                let mut current = lock(&self.current);
                let wanted = span.1.is_some() && span.0 != *current;
                if marked || !wanted {
                    self.out.write_str(&text[if wanted { 0 } else { start }..]);
                    *current = then;
                    self.seen.store(key(then), Ordering::Relaxed);
                    return;
                }
                // A line of another span came in between: the marker is
                // put in front, and the lock asked again.
                drop(current);
                let mut front = String::new();
                marker(&mut front);
                text.insert_str(0, &front);
                start = front.len();
                marked = true;
            }
        });
    }

    fn depth_under(parent: Option<&Span>) -> usize {
        parent.map_or(0, |data| data.depth + 1)
    }
}

impl Subscriber for TreePrinter {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let shared = &*self.shared;
        let meta = span.metadata;
        let label = with_buffer(|label| {
            push_escaped(label, meta.name);
            let bare = label.len();
            label.push('{');
            if push_fields(label, span.fields) {
                label.push('}');
            } else {
                label.truncate(bare);
            }
            Label::new(label)
        });
        let parent = shared.spans.get(span.parent);
        let depth = Shared::depth_under(parent.as_deref());
        // Without durations the tree prints no time: it reads no clock.
        let opened = if self.durations {
            Some(Time::now())
        } else {
            None
        };
        // Fields are printed as they come, never kept.
        let bare = NewSpan { fields: &[], ..*span };
        let id = shared.spans.open(&bare, opened, label);
        let data = shared.spans.get(Some(id));
        let label = data.as_ref().map_or("", |data| data.extra.as_str());
        shared.line((span.parent, parent.as_deref()), Some(id), depth, |text| {
            text.push_str("┌ ");
            text.push_str(meta.level.as_str());
            text.push(' ');
            push_escaped(text, meta.target);
            text.push_str(": ");
            text.push_str(label);
        });
        id
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        let shared = &*self.shared;
        if let Some(data) = shared.spans.get(Some(span)) {
            shared.line((Some(span), Some(&data)), Some(span), data.depth, |text| {
                text.push_str("├ recorded ");
                push_fields(text, fields);
            });
        }
    }

    fn follows_from(&self, span: Id, cause: Id) {
        let shared = &*self.shared;
        let cause_data = shared.spans.get(Some(cause));
        if let Some(data) = shared.spans.get(Some(span)) {
            shared.line((Some(span), Some(&data)), Some(span), data.depth, |text| {
                text.push_str("├ follows from ");
                match &cause_data {
                    Some(cause) => push_escaped(text, &cause.name),
                    None => {
                        let _ = write!(text, "span {}", cause.into_u64());
                    }
                }
            });
        }
    }

    fn event(&self, event: &Event<'_>) {
        let shared = &*self.shared;
        let parent = shared.spans.get(event.parent);
        let meta = event.metadata;
        let depth = Shared::depth_under(parent.as_deref());
        shared.line(
            (event.parent, parent.as_deref()),
            event.parent,
            depth,
            |text| {
                text.push_str("• ");
                text.push_str(meta.level.as_str());
                text.push(' ');
                push_escaped(text, meta.target);
                text.push_str(": ");
                push_fields(text, event.fields);
            },
        );
    }

    fn enter(&self, span: Id) {
        if self.durations {
            self.shared.spans.enter(span, Time::now());
        }
    }

    fn exit(&self, span: Id) {
        if self.durations {
            self.shared.spans.exit(span, Time::now());
        }
    }

    fn close(&self, span: Id) {
        let shared = &*self.shared;
        if let Some(data) = shared.spans.close(span) {
            let busy = data.busy();
            shared.line(
                (Some(span), Some(&data)),
                data.parent_id,
                data.depth,
                |text| {
                    text.push_str("└ ");
                    push_escaped(text, &data.name);
                    if self.durations {
                        text.push(' ');
                        push_duration(text, data.opened.map(Time::elapsed).unwrap_or_default());
                        text.push_str(" (busy ");
                        push_duration(text, busy);
                        text.push(')');
                    }
                },
            );
        }
    }
}
