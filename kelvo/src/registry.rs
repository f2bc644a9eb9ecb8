//! What the writing subscribers keep of open spans, and of the threads they
//! run on.
//!
//! One [`Registry`] per subscriber holds its open spans by the ids it gave
//! them: name, target, level, parent, depth, fields, and the time each was
//! entered (busy) and open. The lock on it is held only to find, add or
//! remove a span; a span's data is shared (`Arc`), so that a subscriber
//! formats records from it with no lock of the registry held.

use std::cell::RefCell;
use std::collections::HashMap;
use std::hash::{BuildHasherDefault, Hasher};
use std::sync::atomic::{AtomicU64, AtomicUsize, Ordering};
use std::sync::{Arc, Mutex, MutexGuard};
use std::time::Duration;

use crate::clock::Time;
use crate::field::{Field, FieldList};
use crate::interned::{self, Text};
use crate::level::Level;
use crate::metadata::{Id, NewSpan};
use crate::sync::lock;
pub(crate) use crate::thread::thread_number;

/// One open span; `X` is what a subscriber keeps beside the common data.
pub(crate) struct SpanData<X = ()> {
    pub name: Text,
    pub target: Text,
    pub level: Level,
    /// The parent it was given, open or not.
    pub parent_id: Option<Id>,
    /// The parent when it was open, kept while this span is open even if it closed first.
    pub parent: Option<Arc<SpanData<X>>>,
    /// 0 for a root, the parent's depth + 1 else.
    pub depth: usize,
    /// When it was made; `None` in a registry that keeps no open times.
    pub opened: Option<Time>,
    pub extra: X,
    live: Mutex<Live>,
    // Written only under the registry's lock, while the span is in it: plain
    // loads and stores then suffice, and entering takes no second lock.
    // Entries on all threads, since when the span has been entered, and
    // the busy time of the entries that ended, in nanoseconds.
    entered: AtomicUsize,
    entered_since: AtomicU64,
    busy: AtomicU64,
}

/// What changes while a span is open.
pub(crate) struct Live {
    /// As given when it was made, a later record replacing a value of the same name.
    pub fields: FieldList,
}

// A long chain of parents that closed before their children is freed in a
// loop, not by one nested drop per level.
impl<X> Drop for SpanData<X> {
    fn drop(&mut self) {
        let mut next = self.parent.take();
        while let Some(parent) = next {
            next = match Arc::try_unwrap(parent) {
                Ok(mut data) => data.parent.take(),
                Err(_) => None,
            };
        }
    }
}

impl<X> SpanData<X> {
    pub fn live(&self) -> MutexGuard<'_, Live> {
        lock(&self.live)
    }

    /// The time the span was entered on some thread, the entries that are
    /// still on left out.
    pub fn busy(&self) -> Duration {
        Duration::from_nanos(self.busy.load(Ordering::Relaxed))
    }

    /// Runs `f` with the names of this span and its ancestors, the root first.
    pub fn with_path<T>(&self, f: impl FnOnce(&[&str]) -> T) -> T {
        with_path(Some(self), f)
    }
}

/// Runs `f` with the names of `leaf` and its ancestors, the root first;
/// none for `None`. Paths of ordinary depth need no allocation.
pub(crate) fn with_path<'a, X, T>(
    leaf: Option<&'a SpanData<X>>,
    f: impl FnOnce(&[&str]) -> T,
) -> T {
    const INLINE: usize = 32;
    let depth = leaf.map_or(0, |data| data.depth + 1);
    let fill = |names: &mut [&'a str]| {
        let mut at = leaf;
        for slot in names.iter_mut().rev() {
            let data = at.expect("a span's depth counts its ancestors");
            *slot = &data.name;
            at = data.parent.as_deref();
        }
    };
    if depth <= INLINE {
        let mut names = [""; INLINE];
        fill(&mut names[..depth]);
        f(&names[..depth])
    } else {
        let mut names = vec![""; depth];
        fill(&mut names);
        f(&names)
    }
}

/// The open spans of one subscriber.
pub(crate) struct Registry<X = ()> {
    spans: Mutex<Spans<X>>,
}

struct Spans<X> {
    next_id: u64,
    open: HashMap<Id, Arc<SpanData<X>>, Fast>,
}

// The keys are ids this registry counted, one after the other: a multiply
// spreads them, and no one can choose them to collide.
type Fast = BuildHasherDefault<Counted>;

#[derive(Default)]
pub(crate) struct Counted(u64);

impl Hasher for Counted {
    fn finish(&self) -> u64 {
        self.0
    }

    fn write(&mut self, bytes: &[u8]) {
        for b in bytes {
            self.write_u64(u64::from(*b));
        }
    }

    fn write_u64(&mut self, n: u64) {
        self.0 = (self.0 ^ n).wrapping_mul(0x9e37_79b9_7f4a_7c15);
    }
}

impl<X> Default for Registry<X> {
    fn default() -> Self {
        Registry {
            spans: Mutex::new(Spans {
                next_id: 0,
                open: HashMap::default(),
            }),
        }
    }
}

impl<X> Registry<X> {
    /// Keeps the new span with `extra`, made at `opened`; its id. A
    /// subscriber that prints no open time passes `None`, and reads no
    /// clock for it.
    pub fn open(&self, span: &NewSpan<'_>, opened: Option<Time>, extra: X) -> Id {
        let meta = span.metadata;
        // Values are formatted before any lock is taken: a `Debug` may take
        // its own locks, or take long.
        let mut fields = FieldList::default();
        fields.set_all_named(span.fields, interned::shared);
        let (name, target) = (interned::shared(meta.name), interned::shared(meta.target));
        let mut spans = lock(&self.spans);
        spans.next_id += 1;
        let id = Id::from_u64(spans.next_id);
        let parent = span.parent.and_then(|id| spans.open.get(&id).cloned());
        let data = SpanData {
            parent_id: span.parent,
            name,
            target,
            level: meta.level,
            depth: parent.as_ref().map_or(0, |p| p.depth + 1),
            parent,
            opened,
            extra,
            live: Mutex::new(Live { fields }),
            entered: AtomicUsize::new(0),
            entered_since: AtomicU64::new(0),
            busy: AtomicU64::new(0),
        };
        spans.open.insert(id, Arc::new(data));
        id
    }

    pub fn get(&self, id: Option<Id>) -> Option<Arc<SpanData<X>>> {
        let id = id?;
        lock(&self.spans).open.get(&id).cloned()
    }

    pub fn record(&self, id: Id, fields: &[Field<'_>]) {
        if let Some(data) = self.get(Some(id)) {
            let mut recorded = FieldList::default();
            recorded.set_all_named(fields, interned::shared);
            data.live().fields.merge(recorded);
        }
    }

    pub fn enter(&self, id: Id, now: Time) {
        let spans = lock(&self.spans);
        if let Some(data) = spans.open.get(&id) {
            let entered = data.entered.load(Ordering::Relaxed);
            if entered == 0 {
                data.entered_since.store(now.raw(), Ordering::Relaxed);
            }
            data.entered.store(entered + 1, Ordering::Relaxed);
        }
    }

    pub fn exit(&self, id: Id, now: Time) {
        let spans = lock(&self.spans);
        if let Some(data) = spans.open.get(&id) {
            let entered = data.entered.load(Ordering::Relaxed);
            if entered == 0 {
                return;
            }
            data.entered.store(entered - 1, Ordering::Relaxed);
            if entered == 1 {
                let since = Time::from_raw(data.entered_since.load(Ordering::Relaxed));
                let busy = now.saturating_duration_since(since).as_nanos() as u64;
                let total = data.busy.load(Ordering::Relaxed).saturating_add(busy);
                data.busy.store(total, Ordering::Relaxed);
            }
        }
    }

    /// Removes the span: the caller gets its data for the last time.
    pub fn close(&self, id: Id) -> Option<Arc<SpanData<X>>> {
        lock(&self.spans).open.remove(&id)
    }
}

thread_local! {
    static LABEL: RefCell<String> = const { RefCell::new(String::new()) };
}

/// Runs `f` with the name of the current thread, or its id when it has none.
pub(crate) fn with_thread_label<T>(f: impl FnOnce(&str) -> T) -> T {
    let make = || {
        let current = std::thread::current();
        match current.name() {
            Some(name) => name.to_string(),
            None => format!("{:?}", current.id()),
        }
    };
    let mut f = Some(f);
    let kept = LABEL.try_with(|label| match label.try_borrow_mut() {
        Ok(mut label) => {
            if label.is_empty() {
                *label = make();
            }
            f.take().map(|f| f(&label))
        }
        Err(_) => None,
    });
    match (kept, f) {
        (Ok(Some(answer)), _) => answer,
        // The thread is ending: its label is made once more.
        (_, Some(f)) => f(&make()),
        (_, None) => unreachable!("`f` runs once"),
    }
}

/// The spans entered on each thread, innermost last, for the subscribers
/// that draw time per thread; `E` is what each entry keeps.
pub(crate) struct Threads<E> {
    stacks: Mutex<HashMap<u64, Stack<E>>>,
}

/// One thread's entries, and its number in the order the subscriber saw threads.
pub(crate) struct Stack<E> {
    pub number: u64,
    pub entered: Vec<(Id, E)>,
}

impl<E> Default for Threads<E> {
    fn default() -> Self {
        Threads {
            stacks: Mutex::new(HashMap::new()),
        }
    }
}

impl<E> Threads<E> {
    /// Runs `f` with the current thread's stack and whether the thread is new here.
    pub fn with_current<T>(&self, f: impl FnOnce(&mut Stack<E>, bool) -> T) -> T {
        let thread = thread_number();
        let mut stacks = lock(&self.stacks);
        let count = stacks.len() as u64;
        let mut new = false;
        let stack = stacks.entry(thread).or_insert_with(|| {
            new = true;
            Stack {
                number: count + 1,
                entered: Vec::new(),
            }
        });
        f(stack, new)
    }
}

impl<E> Stack<E> {
    /// Ends the innermost entry of `id`.
    pub fn exit(&mut self, id: Id) -> Option<E> {
        let at = self
            .entered
            .iter()
            .rposition(|(entered, _)| *entered == id)?;
        Some(self.entered.remove(at).1)
    }
}
