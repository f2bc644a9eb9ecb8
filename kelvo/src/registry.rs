//! What the writing subscribers keep of open spans, and of the spans each
//! thread has entered.

use std::borrow::Cow;
use std::collections::HashMap;
use std::sync::{Arc, Mutex, MutexGuard};
use std::thread::{self, ThreadId};
use std::time::{Duration, Instant};

use crate::field::Field;
use crate::level::Level;
use crate::span::{Id, NewSpan};

/// One open span.
pub(crate) struct SpanData {
    pub name: String,
    pub target: String,
    pub level: Level,
    pub parent: Option<Id>,
    /// As given when it was made, a later record replacing a value of the same name.
    pub fields: Vec<Field<'static>>,
    pub opened: Instant,
    pub busy: Duration,
    // Entries on all threads, and since when the span has been entered.
    entered: usize,
    entered_since: Option<Instant>,
}

/// The open spans of one subscriber, by the ids it gave them.
#[derive(Default)]
pub(crate) struct Registry {
    next_id: u64,
    open: HashMap<Id, SpanData>,
}

impl Registry {
    pub fn open(&mut self, span: &NewSpan<'_>) -> Id {
        self.next_id += 1;
        let id = Id::from_u64(self.next_id);
        let meta = span.metadata;
        let mut data = SpanData {
            name: meta.name.to_string(),
            target: meta.target.to_string(),
            level: meta.level,
            parent: span.parent,
            fields: Vec::new(),
            opened: Instant::now(),
            busy: Duration::ZERO,
            entered: 0,
            entered_since: None,
        };
        data.set(span.fields);
        self.open.insert(id, data);
        id
    }

    pub fn get(&self, id: Id) -> Option<&SpanData> {
        self.open.get(&id)
    }

    pub fn record(&mut self, id: Id, fields: &[Field<'_>]) {
        if let Some(data) = self.open.get_mut(&id) {
            data.set(fields);
        }
    }

    pub fn enter(&mut self, id: Id, now: Instant) {
        if let Some(data) = self.open.get_mut(&id) {
            if data.entered == 0 {
                data.entered_since = Some(now);
            }
            data.entered += 1;
        }
    }

    pub fn exit(&mut self, id: Id, now: Instant) {
        if let Some(data) = self.open.get_mut(&id) {
            data.entered = data.entered.saturating_sub(1);
            if data.entered == 0 {
                if let Some(since) = data.entered_since.take() {
                    data.busy += now - since;
                }
            }
        }
    }

    pub fn close(&mut self, id: Id) -> Option<SpanData> {
        self.open.remove(&id)
    }

    /// The names of `span` and its ancestors, the root first.
    pub fn path(&self, span: Option<Id>) -> Vec<&str> {
        let mut names = Vec::new();
        let mut at = span;
        while let Some(data) = at.and_then(|id| self.open.get(&id)) {
            names.push(data.name.as_str());
            at = data.parent;
        }
        names.reverse();
        names
    }
}

impl SpanData {
    fn set(&mut self, fields: &[Field<'_>]) {
        for field in fields {
            let value = field.value.clone();
            match self.fields.iter_mut().find(|f| f.name == field.name) {
                Some(kept) => kept.value = value,
                None => self.fields.push(Field {
                    name: Cow::Owned(field.name.to_string()),
                    value,
                }),
            }
        }
    }
}

/// The name of the current thread, or its id when it has none.
pub(crate) fn thread_label() -> String {
    let current = thread::current();
    match current.name() {
        Some(name) => name.to_string(),
        None => format!("{:?}", current.id()),
    }
}

/// One thread's entered spans, innermost last, with when each was entered.
pub(crate) struct Stack {
    /// A small number for the thread, from 1 in the order threads were seen.
    pub number: u64,
    pub entered: Vec<(Id, Instant)>,
}

/// The spans entered on each thread, for the subscribers that draw time per thread.
#[derive(Default)]
pub(crate) struct Threads {
    stacks: HashMap<ThreadId, Stack>,
}

impl Threads {
    /// The current thread's stack, and whether the thread is seen for the first time.
    pub fn current(&mut self) -> (&mut Stack, bool) {
        let count = self.stacks.len() as u64;
        let mut new = false;
        let stack = self.stacks.entry(thread::current().id()).or_insert_with(|| {
            new = true;
            Stack {
                number: count + 1,
                entered: Vec::new(),
            }
        });
        (stack, new)
    }
}

impl Stack {
    /// Ends the innermost entry of `id`: when it began, and the ids below it.
    pub fn exit(&mut self, id: Id) -> Option<(Instant, Vec<Id>)> {
        let at = self.entered.iter().rposition(|(entered, _)| *entered == id)?;
        let (_, since) = self.entered.remove(at);
        let below = self.entered[..at].iter().map(|(id, _)| *id).collect();
        Some((since, below))
    }
}

/// What the clones of a writing subscriber share: the lowest level it takes, and its state behind a lock.
pub(crate) struct Shared<S> {
    pub min_level: Level,
    state: Mutex<S>,
}

impl<S> Shared<S> {
    pub fn new(state: S) -> Arc<Self> {
        Arc::new(Shared {
            min_level: Level::TRACE,
            state: Mutex::new(state),
        })
    }

    pub fn lock(&self) -> MutexGuard<'_, S> {
        // A panic elsewhere while writing must not stop the output.
        self.state
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    /// Sets the lowest level, which is fixed once the subscriber is cloned.
    pub fn set_min_level(shared: &mut Arc<Self>, min_level: Level) {
        Arc::get_mut(shared)
            .expect("with_min_level is for a subscriber not yet cloned")
            .min_level = min_level;
    }
}
