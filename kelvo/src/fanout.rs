//! Sending spans and events to several subscribers at once.
//!
//! Each branch of a [`Fanout`] decides for itself: it gets a span or an
//! event only when its own [`enabled`](Subscriber::enabled) says yes, and
//! then everything about that span (records, entries, the close). What is
//! made inside a span that a branch refused goes, in that branch, under the
//! nearest enclosing span the branch took (or is a root).
//!
//! ```
//! use kelvo::{collect::Collector, fanout::Fanout, Level};
//!
//! let everything = Collector::new();
//! let warnings = Collector::new().with_min_level(Level::WARN);
//! let fanout = Fanout::new().with(everything.clone()).with(warnings.clone());
//! kelvo::subscriber::with_default(fanout, || {
//!     kelvo::info!("fine");
//!     kelvo::warn!("low");
//! });
//! assert_eq!(everything.events().len(), 2);
//! assert_eq!(warnings.events().len(), 1);
//! ```

use std::collections::HashMap;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Mutex, MutexGuard};

use crate::field::Field;
use crate::level::Level;
use crate::metadata::{Event, Id, Metadata, NewSpan};
use crate::subscriber::{Dispatch, Subscriber};
use crate::sync::lock;
use crate::trace_context::TraceContext;

/// Forwards to every branch that wants it; see the [module](self).
#[derive(Default)]
pub struct Fanout {
    branches: Vec<Dispatch>,
    next_id: AtomicU64,
    // For each open span, what it is in each branch.
    spans: Mutex<HashMap<Id, Vec<Slot>>>,
}

#[derive(Clone, Copy)]
enum Slot {
    /// The branch took the span: its id there.
    Taken(Id),
    /// The branch refused it: the nearest enclosing span it took, if any.
    Refused(Option<Id>),
}

impl Slot {
    /// The span that what is made inside this one has in the branch.
    fn parent(self) -> Option<Id> {
        match self {
            Slot::Taken(id) => Some(id),
            Slot::Refused(parent) => parent,
        }
    }

    fn taken(self) -> Option<Id> {
        match self {
            Slot::Taken(id) => Some(id),
            Slot::Refused(_) => None,
        }
    }
}

impl Fanout {
    /// A fan-out without branches, which wants nothing.
    ///
    /// ```
    /// let fanout = kelvo::fanout::Fanout::new();
    /// ```
    pub fn new() -> Fanout {
        Fanout::default()
    }

    /// Adds a branch.
    ///
    /// ```
    /// use kelvo::{fanout::Fanout, fmt::TreePrinter};
    /// let fanout = Fanout::new().with(TreePrinter::stdout()).with(TreePrinter::stdout());
    /// ```
    pub fn with(mut self, branch: impl Into<Dispatch>) -> Fanout {
        self.branches.push(branch.into());
        self
    }

    fn spans(&self) -> MutexGuard<'_, HashMap<Id, Vec<Slot>>> {
        lock(&self.spans)
    }

    /// What `span` is in each branch; refused everywhere for a span not open here.
    fn slots(&self, span: Option<Id>) -> Vec<Slot> {
        let spans = self.spans();
        match span.and_then(|id| spans.get(&id)) {
            Some(slots) => slots.clone(),
            None => vec![Slot::Refused(None); self.branches.len()],
        }
    }

    /// The parent in each branch of what is made inside `span`.
    fn parents(&self, span: Option<Id>) -> Vec<Option<Id>> {
        self.slots(span).into_iter().map(Slot::parent).collect()
    }

    /// The id of `span` in each branch that took it.
    fn ids(&self, span: Id) -> Vec<Option<Id>> {
        self.slots(Some(span))
            .into_iter()
            .map(Slot::taken)
            .collect()
    }

    /// Calls `f` with each branch that has `span`, and its id there.
    fn each(&self, span: Id, mut f: impl FnMut(&dyn Subscriber, Id)) {
        for (branch, id) in self.branches.iter().zip(self.ids(span)) {
            if let Some(id) = id {
                f(branch.subscriber(), id);
            }
        }
    }

    fn wanting<'a>(
        &'a self,
        metadata: &'a Metadata<'_>,
    ) -> impl Iterator<Item = &'a dyn Subscriber> + 'a {
        self.branches
            .iter()
            .map(Dispatch::subscriber)
            .filter(move |branch| branch.enabled(metadata))
    }
}

impl Subscriber for Fanout {
    fn level_enabled(&self, level: Level) -> bool {
        self.branches
            .iter()
            .any(|branch| branch.subscriber().level_enabled(level))
    }

    fn enabled(&self, metadata: &Metadata<'_>) -> bool {
        self.wanting(metadata).next().is_some()
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let parents = self.parents(span.parent);
        // The branches are called without the lock held: they may be fan-outs too.
        let slots = self
            .branches
            .iter()
            .map(Dispatch::subscriber)
            .zip(parents)
            .map(|(branch, parent)| {
                if branch.enabled(span.metadata) {
                    Slot::Taken(branch.new_span(&NewSpan {
                        metadata: span.metadata,
                        parent,
                        fields: span.fields,
                    }))
                } else {
                    Slot::Refused(parent)
                }
            })
            .collect();
        let id = Id::from_u64(self.next_id.fetch_add(1, Ordering::Relaxed) + 1);
        self.spans().insert(id, slots);
        id
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        self.each(span, |branch, id| branch.record(id, fields));
    }

    fn follows_from(&self, span: Id, cause: Id) {
        let causes = self.ids(cause);
        let ids = self.ids(span);
        for ((branch, id), cause) in self.branches.iter().zip(ids).zip(causes) {
            if let (Some(id), Some(cause)) = (id, cause) {
                branch.subscriber().follows_from(id, cause);
            }
        }
    }

    fn event(&self, event: &Event<'_>) {
        let parents = self.parents(event.parent);
        for (branch, parent) in self.branches.iter().map(Dispatch::subscriber).zip(parents) {
            if branch.enabled(event.metadata) {
                branch.event(&Event {
                    metadata: event.metadata,
                    parent,
                    fields: event.fields,
                });
            }
        }
    }

    fn enter(&self, span: Id) {
        self.each(span, |branch, id| branch.enter(id));
    }

    fn exit(&self, span: Id) {
        self.each(span, |branch, id| branch.exit(id));
    }

    fn close(&self, span: Id) {
        let slots = self.spans().remove(&span);
        for (branch, slot) in self.branches.iter().zip(slots.into_iter().flatten()) {
            if let Some(id) = slot.taken() {
                branch.subscriber().close(id);
            }
        }
    }

    // Every branch that took the span and keeps contexts joins the remote
    // trace; what is handed on is the first such branch's context.
    fn trace_context(
        &self,
        span: Id,
        remote_parent: Option<&TraceContext>,
    ) -> Option<TraceContext> {
        let mut first = None;
        self.each(span, |branch, id| {
            let context = branch.trace_context(id, remote_parent);
            first = first.take().or(context);
        });
        first
    }
}
