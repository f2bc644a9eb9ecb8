//! Subscribers receive spans and events; the current one is found per thread.
//!
//! A program installs one process-wide default with [`set_global_default`].
//! A thread can put another in front of it for a while with [`set_default`]
//! or [`with_default`]; tests use that to record what one test does without
//! seeing the others.
//!
//! ```
//! use kelvo::collect::Collector;
//! use kelvo::subscriber::{self, Dispatch};
//! use kelvo::info_span;
//!
//! let outer = Collector::new();
//! let dispatch = Dispatch::new(outer.clone());
//! let guard = subscriber::set_default(dispatch.clone());
//! assert!(subscriber::current().unwrap().same_as(&dispatch));
//! let inner = Collector::new();
//! subscriber::with_default(inner.clone(), || drop(info_span!("inner")));
//! drop(info_span!("outer"));
//! drop(guard);
//! assert_eq!(inner.spans()[0].name, "inner");
//! assert_eq!(outer.spans()[0].name, "outer");
//! // With no subscriber at all, nothing is made.
//! assert!(info_span!("nowhere").is_disabled());
//! ```
//!
//! # Writing a subscriber
//!
//! A subscriber gives each span an id and is told what happens to it. This
//! one counts the events of each level and the spans open now; the
//! registry of open spans that the writing subscribers share is not
//! needed for that.
//!
//! ```
//! use std::sync::atomic::{AtomicU64, AtomicUsize, Ordering};
//! use std::sync::Arc;
//! use kelvo::{Event, Id, Level, NewSpan, Subscriber};
//!
//! #[derive(Default)]
//! struct Counts {
//!     next_id: AtomicU64,
//!     open: AtomicUsize,
//!     warnings: AtomicUsize,
//! }
//!
//! #[derive(Clone, Default)]
//! struct Counter(Arc<Counts>);
//!
//! impl Subscriber for Counter {
//!     // Asked once per level when installed: DEBUG and TRACE then cost nothing.
//!     fn level_enabled(&self, level: Level) -> bool {
//!         level >= Level::INFO
//!     }
//!
//!     fn new_span(&self, _span: &NewSpan<'_>) -> Id {
//!         self.0.open.fetch_add(1, Ordering::Relaxed);
//!         Id::from_u64(self.0.next_id.fetch_add(1, Ordering::Relaxed) + 1)
//!     }
//!
//!     fn event(&self, event: &Event<'_>) {
//!         if event.metadata.level >= Level::WARN {
//!             self.0.warnings.fetch_add(1, Ordering::Relaxed);
//!         }
//!         // Field values are borrowed: `field.value` is written or kept
//!         // (`to_owned()`) only here, by the subscriber that wants it.
//!         for field in event.fields {
//!             let _ = (&field.name, field.value);
//!         }
//!     }
//!
//!     fn close(&self, _span: Id) {
//!         self.0.open.fetch_sub(1, Ordering::Relaxed);
//!     }
//! }
//!
//! let counter = Counter::default();
//! kelvo::subscriber::with_default(counter.clone(), || {
//!     let _request = kelvo::info_span!("request").entered();
//!     kelvo::warn!(retries = 3, "slow");
//!     kelvo::debug!("not even built");
//! });
//! assert_eq!(counter.0.warnings.load(Ordering::Relaxed), 1);
//! assert_eq!(counter.0.open.load(Ordering::Relaxed), 0);
//! ```
//!
//! # Re-entrancy
//!
//! While a subscriber handles a span or an event, what it causes itself on
//! the same thread is dropped: spans are disabled and events not emitted.
//! So a writer that logs, an instrumented global allocator, or a `Debug`
//! implementation that makes spans while its value is written neither
//! deadlocks on the subscriber's own locks nor loses the record being
//! written. The same holds for a span entered from inside a subscriber.
//! A span whose last handle goes there is closed once the subscriber
//! returns.
//!
//! While a thread's thread-locals are being destroyed, its scoped
//! subscribers are gone: what is logged then goes to the global default,
//! or nowhere. A [`DefaultGuard`] kept in a thread-local is dropped
//! without effect then.

use std::cell::{Cell, RefCell};
use std::fmt;
use std::ptr;
use std::sync::atomic::{AtomicPtr, AtomicUsize, Ordering};
use std::sync::{Arc, Mutex};

use crate::field::Field;
use crate::level::{Level, ALL};
pub use crate::metadata::Metadata;
use crate::metadata::{Event, Id, NewSpan};
use crate::sync::lock;
use crate::trace_context::TraceContext;

/// Receives spans and events.
///
/// The cheap test [`level_enabled`](Subscriber::level_enabled) runs before
/// anything is built, [`enabled`](Subscriber::enabled) before a span or an
/// event is made; what is refused costs nothing more.
pub trait Subscriber: Send + Sync + 'static {
    /// Whether anything at `level` may be wanted.
    fn level_enabled(&self, level: Level) -> bool {
        let _ = level;
        true
    }

    /// Whether this span or event is wanted.
    fn enabled(&self, metadata: &Metadata<'_>) -> bool {
        self.level_enabled(metadata.level)
    }

    /// A new span; the answer is its id, unique while the span is open.
    fn new_span(&self, span: &NewSpan<'_>) -> Id;

    /// Values recorded for an open span after it was made.
    fn record(&self, span: Id, fields: &[Field<'_>]) {
        let _ = (span, fields);
    }

    /// `span` was caused by `cause`.
    fn follows_from(&self, span: Id, cause: Id) {
        let _ = (span, cause);
    }

    /// An event happened.
    fn event(&self, event: &Event<'_>);

    /// `span` was entered on the current thread.
    fn enter(&self, span: Id) {
        let _ = span;
    }

    /// `span` was exited on the current thread.
    fn exit(&self, span: Id) {
        let _ = span;
    }

    /// The last handle of the span is gone.
    fn close(&self, span: Id) {
        let _ = span;
    }

    /// The W3C trace context of `span`, to pass on to another process;
    /// `None` from a subscriber that keeps none. With `remote_parent`, the
    /// span first joins that trace as the remote span's child.
    fn trace_context(
        &self,
        span: Id,
        remote_parent: Option<&TraceContext>,
    ) -> Option<TraceContext> {
        let _ = (span, remote_parent);
        None
    }
}

/// A shared handle to a subscriber.
#[derive(Clone)]
pub struct Dispatch {
    kind: Kind,
}

#[derive(Clone)]
enum Kind {
    // The global default, leaked: copying it touches no reference count.
    Global(&'static dyn Subscriber),
    Shared(Arc<dyn Subscriber>),
}

impl Dispatch {
    /// A handle to `subscriber`, which it now owns.
    pub fn new<S: Subscriber>(subscriber: S) -> Self {
        Dispatch {
            kind: Kind::Shared(Arc::new(subscriber)),
        }
    }

    /// The subscriber behind the handle.
    #[inline]
    pub fn subscriber(&self) -> &dyn Subscriber {
        match &self.kind {
            Kind::Global(subscriber) => *subscriber,
            Kind::Shared(subscriber) => &**subscriber,
        }
    }

    /// Whether both handles lead to the same subscriber.
    pub fn same_as(&self, other: &Dispatch) -> bool {
        // Compare the data pointers only: one object may be reached through
        // vtables of different codegen units.
        ptr::eq(self.address(), other.address())
    }

    fn address(&self) -> *const u8 {
        self.subscriber() as *const dyn Subscriber as *const u8
    }

    pub(crate) fn event(&self, event: &Event<'_>) {
        exclusive(|| self.subscriber().event(event));
    }

    pub(crate) fn record(&self, span: Id, fields: &[Field<'_>]) {
        exclusive(|| self.subscriber().record(span, fields));
    }

    pub(crate) fn follows_from(&self, span: Id, cause: Id) {
        exclusive(|| self.subscriber().follows_from(span, cause));
    }

    pub(crate) fn close(&self, span: Id) {
        if exclusive(|| self.subscriber().close(span)).is_none() {
            defer_close(self, span);
        }
    }

    /// The most verbose level the subscriber may want, as a [`Level`]
    /// index; `OFF` when it wants nothing.
    fn threshold(&self) -> usize {
        let subscriber = self.subscriber();
        ALL.iter()
            .position(|(level, _)| subscriber.level_enabled(*level))
            .unwrap_or(OFF)
    }
}

impl fmt::Debug for Dispatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Dispatch({:p})", self.address())
    }
}

impl<S: Subscriber> From<S> for Dispatch {
    fn from(subscriber: S) -> Self {
        Dispatch::new(subscriber)
    }
}

// The threshold of a subscriber that wants nothing, one past `ERROR`.
const OFF: usize = ALL.len();

// The lowest threshold of all installed subscribers: the global default and
// the scoped ones of every thread. A level below it is wanted by none, which
// one relaxed load tells before anything else is looked at.
static THRESHOLD: AtomicUsize = AtomicUsize::new(OFF);

// How many installed subscribers have each threshold; THRESHOLD is written
// only under this lock, so its last value always reflects all counts.
static INSTALLED: Mutex<[usize; OFF]> = Mutex::new([0; OFF]);

// How many scoped subscribers are installed on all threads: while there
// are none, the current subscriber is the global default, which a thread
// finds without looking at its thread-locals.
static SCOPED_ANYWHERE: AtomicUsize = AtomicUsize::new(0);

fn count_installed(threshold: usize, added: bool) {
    if threshold == OFF {
        return;
    }
    // The counts stay consistent even if a thread panicked holding the lock.
    let mut counts = lock(&INSTALLED);
    if added {
        counts[threshold] += 1;
    } else {
        counts[threshold] -= 1;
    }
    let lowest = counts.iter().position(|&n| n > 0).unwrap_or(OFF);
    THRESHOLD.store(lowest, Ordering::Relaxed);
}

/// Whether any installed subscriber may want something at `level`.
#[inline]
pub(crate) fn wanted(level: Level) -> bool {
    level.index() >= THRESHOLD.load(Ordering::Relaxed)
}

// Set once and never freed, so that reading it needs no lock.
static GLOBAL: AtomicPtr<Installed> = AtomicPtr::new(ptr::null_mut());

/// An installed subscriber, with the threshold its levels gave when it was installed.
struct Installed {
    dispatch: Dispatch,
    threshold: usize,
}

struct Scoped {
    next_token: u64,
    // Innermost last; each entry with the token of its guard.
    stack: Vec<(u64, Installed)>,
}

// A thread that ends with guards still alive (kept in another thread-local)
// gives its subscribers up here; the guards then find nothing to remove.
impl Drop for Scoped {
    fn drop(&mut self) {
        for (_, installed) in &self.stack {
            scoped_removed(installed.threshold);
        }
    }
}

// What this thread is doing, as `BUSY` says.
const IDLE: u8 = 0;
const INSIDE: u8 = 1;
// Inside a subscriber, with closes deferred until it returns.
const DEFERRING: u8 = 2;

thread_local! {
    // Set while this thread is inside a subscriber: what the subscriber
    // causes itself (its writer logging, an instrumented allocator, a
    // `Debug` that makes spans) is dropped instead of deadlocking on it.
    // It has no destructor, so it is readable until the thread is gone.
    static BUSY: Cell<u8> = const { Cell::new(IDLE) };
    // The spans whose last handle went while this thread was inside a
    // subscriber: closed as soon as it returns, not lost.
    static DEFERRED: RefCell<Vec<(Dispatch, Id)>> = const { RefCell::new(Vec::new()) };
}

/// Runs `f` unless this thread is already inside a subscriber.
// Inline, so that what `f` takes and gives back stays in registers.
#[inline(always)]
pub(crate) fn exclusive<T>(f: impl FnOnce() -> T) -> Option<T> {
    struct Leave;
    impl Drop for Leave {
        fn drop(&mut self) {
            if BUSY.try_with(|busy| busy.replace(IDLE)) == Ok(DEFERRING) {
                close_deferred();
            }
        }
    }
    let entered = BUSY.try_with(|busy| match busy.replace(INSIDE) {
        IDLE => true,
        was => {
            busy.set(was);
            false
        }
    });
    if !entered.unwrap_or(false) {
        return None;
    }
    let _leave = Leave;
    Some(f())
}

/// Whether this thread is inside a subscriber now.
#[inline]
pub(crate) fn busy() -> bool {
    BUSY.try_with(|busy| busy.get() != IDLE).unwrap_or(true)
}

/// Closes `span` once this thread has left the subscriber it is in.
#[cold]
fn defer_close(dispatch: &Dispatch, span: Id) {
    // While the thread ends the close is lost, as what it logs then is.
    let kept = DEFERRED.try_with(|deferred| match deferred.try_borrow_mut() {
        Ok(mut deferred) => {
            deferred.push((dispatch.clone(), span));
            true
        }
        Err(_) => false,
    });
    if kept == Ok(true) {
        let _ = BUSY.try_with(|busy| busy.set(DEFERRING));
    }
}

#[cold]
#[inline(never)]
fn close_deferred() {
    // A close may defer more: taken until none is left.
    while let Some(closes) = DEFERRED
        .try_with(|deferred| {
            deferred
                .try_borrow_mut()
                .map(|mut d| std::mem::take(&mut *d))
        })
        .ok()
        .and_then(Result::ok)
        .filter(|closes| !closes.is_empty())
    {
        for (dispatch, span) in closes {
            dispatch.close(span);
        }
    }
}

thread_local! {
    static SCOPED: RefCell<Scoped> = const {
        RefCell::new(Scoped {
            next_token: 0,
            stack: Vec::new(),
        })
    };
}

/// The global default was already set.
#[derive(Debug)]
pub struct SetGlobalDefaultError(());

impl fmt::Display for SetGlobalDefaultError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a global default subscriber has already been set")
    }
}

impl std::error::Error for SetGlobalDefaultError {}

/// Makes `subscriber` the default of every thread that has no scoped one.
/// It can be set only once per process.
///
/// The subscriber's [`level_enabled`](Subscriber::level_enabled) is asked
/// here, once per level; what it refuses then is never asked again.
pub fn set_global_default(subscriber: impl Into<Dispatch>) -> Result<(), SetGlobalDefaultError> {
    let leaked: &'static Dispatch = Box::leak(Box::new(subscriber.into()));
    let threshold = leaked.threshold();
    let global = Box::into_raw(Box::new(Installed {
        dispatch: Dispatch {
            kind: Kind::Global(leaked.subscriber()),
        },
        threshold,
    }));
    match GLOBAL.compare_exchange(ptr::null_mut(), global, Ordering::AcqRel, Ordering::Acquire) {
        Ok(_) => {
            count_installed(threshold, true);
            Ok(())
        }
        Err(_) => {
            // SAFETY: both came from `Box::leak`/`Box::into_raw` above and
            // were not published.
            unsafe {
                drop(Box::from_raw(global));
                drop(Box::from_raw(leaked as *const Dispatch as *mut Dispatch));
            }
            Err(SetGlobalDefaultError(()))
        }
    }
}

/// Makes `subscriber` this thread's default until the guard drops.
/// Scopes nest: while guards live, the subscriber of the newest one is
/// current, whatever order they are dropped in.
///
/// As for [`set_global_default`], the subscriber's
/// [`level_enabled`](Subscriber::level_enabled) is asked here, once per level.
#[must_use = "the scoped subscriber is removed when the guard is dropped"]
pub fn set_default(subscriber: impl Into<Dispatch>) -> DefaultGuard {
    let dispatch = subscriber.into();
    let threshold = dispatch.threshold();
    // A thread whose thread-locals are being destroyed installs nothing.
    let token = SCOPED
        .try_with(|scoped| {
            let mut scoped = scoped.try_borrow_mut().ok()?;
            let token = scoped.next_token;
            scoped.next_token += 1;
            SCOPED_ANYWHERE.fetch_add(1, Ordering::Relaxed);
            scoped.stack.push((
                token,
                Installed {
                    dispatch,
                    threshold,
                },
            ));
            Some(token)
        })
        .ok()
        .flatten();
    if token.is_some() {
        count_installed(threshold, true);
    }
    DefaultGuard {
        token,
        _not_send: std::marker::PhantomData,
    }
}

/// Runs `f` with `subscriber` as this thread's default.
pub fn with_default<T>(subscriber: impl Into<Dispatch>, f: impl FnOnce() -> T) -> T {
    let _guard = set_default(subscriber);
    f()
}

/// Removes a scoped default when dropped; made by [`set_default`].
#[derive(Debug)]
pub struct DefaultGuard {
    token: Option<u64>,
    _not_send: std::marker::PhantomData<*mut ()>,
}

impl Drop for DefaultGuard {
    fn drop(&mut self) {
        let token = match self.token {
            Some(token) => token,
            None => return,
        };
        // A guard kept longer than a later one removes its own entry, not
        // the innermost. One dropped while the thread ends may find the
        // stack gone already: it was given up then.
        let removed = SCOPED
            .try_with(|scoped| {
                let mut scoped = scoped.try_borrow_mut().ok()?;
                let at = scoped.stack.iter().rposition(|(t, _)| *t == token)?;
                Some(scoped.stack.remove(at))
            })
            .ok()
            .flatten();
        if let Some((_, installed)) = removed {
            scoped_removed(installed.threshold);
            // The subscriber may be dropped here; it must not see the stack borrowed.
            drop(installed);
        }
    }
}

fn scoped_removed(threshold: usize) {
    SCOPED_ANYWHERE.fetch_sub(1, Ordering::Relaxed);
    count_installed(threshold, false);
}

/// Runs `f` on the current subscriber of this thread, borrowed, and the
/// [`Level`] index below which it wants nothing; `None` without one. `f`
/// must not change this thread's scoped subscribers. While the thread's
/// scoped subscribers cannot be read (the thread is ending, or one is being
/// installed), the global default serves.
// Inline, so that what `f` gives back stays in registers.
#[inline(always)]
pub(crate) fn with_current<T>(f: impl FnOnce(&Dispatch, usize) -> Option<T>) -> Option<T> {
    let mut f = Some(f);
    // This thread's own scoped subscribers are counted before they are
    // current, so a count of 0 means that it has none.
    if SCOPED_ANYWHERE.load(Ordering::Relaxed) > 0 {
        let scoped = SCOPED
            .try_with(|scoped| {
                let scoped = scoped.try_borrow().ok()?;
                let (_, current) = scoped.stack.last()?;
                f.take()
                    .and_then(|f| f(&current.dispatch, current.threshold))
            })
            .ok()
            .flatten();
        if f.is_none() {
            return scoped;
        }
    }
    let global = GLOBAL.load(Ordering::Acquire);
    // SAFETY: a non-null pointer was leaked by `set_global_default` and is
    // never freed or changed again.
    let global = unsafe { global.as_ref() }?;
    f.and_then(|f| f(&global.dispatch, global.threshold))
}

/// The subscriber that spans and events made now on this thread go to.
pub fn current() -> Option<Dispatch> {
    with_current(|dispatch, _| Some(dispatch.clone()))
}
