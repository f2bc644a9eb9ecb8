//! A subscriber that keeps everything it receives, for tests to inspect.
//!
//! ```
//! use kelvo::collect::Collector;
//! use kelvo::{info, info_span, subscriber};
//!
//! let collector = Collector::new();
//! subscriber::with_default(collector.clone(), || {
//!     let span = info_span!("load", id = 7);
//!     let _entered = span.enter();
//!     info!("found");
//! });
//! assert_eq!(collector.span("load").field("id"), Some(&kelvo::FieldValue::Int(7)));
//! assert_eq!(collector.timeline(), ["new load", "enter load", "event INFO message=found", "exit load", "close load"]);
//! ```

use std::sync::{Arc, Mutex, MutexGuard};

pub use crate::field::FieldList;
use crate::field::{Field, FieldValue};
use crate::level::Level;
use crate::metadata::{Event, Id, NewSpan};
use crate::subscriber::{self, DefaultGuard, Subscriber};
use crate::sync::lock;

/// One span as the collector saw it.
#[derive(Clone, Debug, PartialEq)]
pub struct SpanRecord {
    /// The id the collector gave it, from 1 in order of creation.
    pub id: Id,
    /// Its name.
    pub name: String,
    /// Its target.
    pub target: String,
    /// Its level.
    pub level: Level,
    /// Its parent; `None` for a root.
    pub parent: Option<Id>,
    /// The fields given when it was made, updated by later records.
    pub fields: FieldList,
    /// The causes it follows from, in the order linked.
    pub follows_from: Vec<Id>,
    /// Whether it has closed.
    pub closed: bool,
}

impl SpanRecord {
    /// The value of its field `name`.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        self.fields.get(name)
    }
}

/// One event as the collector saw it.
#[derive(Clone, Debug, PartialEq)]
pub struct EventRecord {
    /// Its target.
    pub target: String,
    /// Its level.
    pub level: Level,
    /// The span it happened in; `None` at the root.
    pub parent: Option<Id>,
    /// Its fields; a message is the field `message`.
    pub fields: FieldList,
}

impl EventRecord {
    /// The value of its field `name`.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        self.fields.get(name)
    }
}

#[derive(Clone, Copy, Debug)]
enum Step {
    New(Id),
    Enter(Id),
    Exit(Id),
    Close(Id),
    Event(usize),
}

#[derive(Default)]
struct State {
    spans: Vec<SpanRecord>,
    events: Vec<EventRecord>,
    steps: Vec<Step>,
}

impl State {
    // Ids are positions in `spans`, counted from 1.
    fn span_mut(&mut self, id: Id) -> &mut SpanRecord {
        &mut self.spans[id.into_u64() as usize - 1]
    }
}

/// Keeps every span, event and step; clones share what was kept.
///
/// ```
/// use kelvo::collect::Collector;
/// use kelvo::{warn, Level};
///
/// let (collector, guard) = Collector::scoped();
/// warn!(attempt = 3, "retrying");
/// drop(guard);
/// let event = &collector.events()[0];
/// assert_eq!((event.level, event.fields.to_string()), (Level::WARN, "attempt=3 message=retrying".to_string()));
/// ```
#[derive(Clone)]
pub struct Collector {
    min_level: Level,
    state: Arc<Mutex<State>>,
}

impl Default for Collector {
    fn default() -> Self {
        Collector::new()
    }
}

impl Collector {
    /// Accepts every level.
    pub fn new() -> Self {
        Collector {
            min_level: Level::TRACE,
            state: Arc::default(),
        }
    }

    /// Accepts `min_level` and the levels above it only.
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        self.min_level = min_level;
        self
    }

    /// A new collector, installed as this thread's default until the guard drops.
    pub fn scoped() -> (Self, DefaultGuard) {
        let collector = Collector::new();
        let guard = subscriber::set_default(collector.clone());
        (collector, guard)
    }

    fn state(&self) -> MutexGuard<'_, State> {
        // A test that panicked while holding the lock must not hide what was kept.
        lock(&self.state)
    }

    /// Every span seen, in order of creation.
    pub fn spans(&self) -> Vec<SpanRecord> {
        self.state().spans.clone()
    }

    /// The one span named `name`.
    ///
    /// # Panics
    /// When there is no such span or more than one; the message lists the spans kept.
    pub fn span(&self, name: &str) -> SpanRecord {
        let state = self.state();
        let mut found = state.spans.iter().filter(|s| s.name == name);
        match (found.next(), found.next()) {
            (Some(span), None) => span.clone(),
            (first, _) => {
                let names: Vec<&str> = state.spans.iter().map(|s| s.name.as_str()).collect();
                let how = if first.is_some() {
                    "more than one"
                } else {
                    "no"
                };
                panic!("{} span named {:?}; spans kept: {:?}", how, name, names)
            }
        }
    }

    /// The name of the span `id`; `None` for `None` or an unknown id.
    pub fn name_of(&self, id: Option<Id>) -> Option<String> {
        let state = self.state();
        let index = id?.into_u64() as usize - 1;
        state.spans.get(index).map(|s| s.name.clone())
    }

    /// Every event seen, in order.
    pub fn events(&self) -> Vec<EventRecord> {
        self.state().events.clone()
    }

    /// What happened, in order: `new NAME`, `enter NAME`, `exit NAME`,
    /// `close NAME` and `event LEVEL FIELDS` (fields as `name=value`).
    pub fn timeline(&self) -> Vec<String> {
        let state = self.state();
        let name = |id: Id| &state.spans[id.into_u64() as usize - 1].name;
        state
            .steps
            .iter()
            .map(|step| match *step {
                Step::New(id) => format!("new {}", name(id)),
                Step::Enter(id) => format!("enter {}", name(id)),
                Step::Exit(id) => format!("exit {}", name(id)),
                Step::Close(id) => format!("close {}", name(id)),
                Step::Event(i) => {
                    let event = &state.events[i];
                    format!("event {} {}", event.level, event.fields)
                }
            })
            .collect()
    }
}

impl Subscriber for Collector {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.min_level
    }

    // Values are formatted before the lock is taken: a `Debug` may log, or
    // take locks of its own.
    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let fields = FieldList::from_fields(span.fields);
        let mut state = self.state();
        let id = Id::from_u64(state.spans.len() as u64 + 1);
        state.spans.push(SpanRecord {
            id,
            name: span.metadata.name.to_string(),
            target: span.metadata.target.to_string(),
            level: span.metadata.level,
            parent: span.parent,
            fields,
            follows_from: Vec::new(),
            closed: false,
        });
        state.steps.push(Step::New(id));
        id
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        let recorded = FieldList::from_fields(fields);
        self.state().span_mut(span).fields.merge(recorded);
    }

    fn follows_from(&self, span: Id, cause: Id) {
        self.state().span_mut(span).follows_from.push(cause);
    }

    fn event(&self, event: &Event<'_>) {
        let fields = FieldList::from_fields(event.fields);
        let mut state = self.state();
        state.events.push(EventRecord {
            target: event.metadata.target.to_string(),
            level: event.metadata.level,
            parent: event.parent,
            fields,
        });
        let index = state.events.len() - 1;
        state.steps.push(Step::Event(index));
    }

    fn enter(&self, span: Id) {
        self.state().steps.push(Step::Enter(span));
    }

    fn exit(&self, span: Id) {
        self.state().steps.push(Step::Exit(span));
    }

    fn close(&self, span: Id) {
        let mut state = self.state();
        state.span_mut(span).closed = true;
        state.steps.push(Step::Close(span));
    }
}
