//! Subscribers receive spans and events; the current one is found per thread.
//!
//! A program installs one process-wide default with [`set_global_default`].
//! A thread can put another in front of it for a while with [`set_default`]
//! or [`with_default`]; tests use that to record what one test does without
//! seeing the others.

use std::cell::RefCell;
use std::fmt;
use std::ptr;
use std::sync::atomic::{AtomicPtr, Ordering};
use std::sync::Arc;

use crate::event::Event;
use crate::field::Field;
use crate::level::Level;
use crate::span::{Id, NewSpan};

/// What a span or an event is, before its fields are known.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Metadata<'a> {
    /// The span's name; `"event"` for events.
    pub name: &'a str,
    /// Where it comes from, by default the module path.
    pub target: &'a str,
    pub level: Level,
}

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

    fn event(&self, event: &Event<'_>);

    fn enter(&self, span: Id) {
        let _ = span;
    }

    fn exit(&self, span: Id) {
        let _ = span;
    }

    /// The last handle of the span is gone.
    fn close(&self, span: Id) {
        let _ = span;
    }
}

/// A shared handle to a subscriber.
#[derive(Clone)]
pub struct Dispatch {
    subscriber: Arc<dyn Subscriber>,
}

impl Dispatch {
    pub fn new<S: Subscriber>(subscriber: S) -> Self {
        Dispatch {
            subscriber: Arc::new(subscriber),
        }
    }

    pub fn subscriber(&self) -> &dyn Subscriber {
        &*self.subscriber
    }

    /// Whether both handles lead to the same subscriber.
    pub fn same_as(&self, other: &Dispatch) -> bool {
        // Compare the data pointers only: one object may be reached through
        // vtables of different codegen units.
        ptr::eq(
            Arc::as_ptr(&self.subscriber) as *const u8,
            Arc::as_ptr(&other.subscriber) as *const u8,
        )
    }
}

impl fmt::Debug for Dispatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "Dispatch({:p})",
            Arc::as_ptr(&self.subscriber) as *const u8
        )
    }
}

impl<S: Subscriber> From<S> for Dispatch {
    fn from(subscriber: S) -> Self {
        Dispatch::new(subscriber)
    }
}

// Set once and never freed, so that reading it needs no lock.
static GLOBAL: AtomicPtr<Dispatch> = AtomicPtr::new(ptr::null_mut());

thread_local! {
    static SCOPED: RefCell<Vec<Dispatch>> = const { RefCell::new(Vec::new()) };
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
pub fn set_global_default(subscriber: impl Into<Dispatch>) -> Result<(), SetGlobalDefaultError> {
    let leaked = Box::into_raw(Box::new(subscriber.into()));
    match GLOBAL.compare_exchange(ptr::null_mut(), leaked, Ordering::AcqRel, Ordering::Acquire) {
        Ok(_) => Ok(()),
        Err(_) => {
            // SAFETY: `leaked` came from `Box::into_raw` above and was not published.
            drop(unsafe { Box::from_raw(leaked) });
            Err(SetGlobalDefaultError(()))
        }
    }
}

/// Makes `subscriber` this thread's default until the guard drops.
/// Scopes nest: dropping a guard brings back what was current before it.
#[must_use = "the scoped subscriber is removed when the guard is dropped"]
pub fn set_default(subscriber: impl Into<Dispatch>) -> DefaultGuard {
    SCOPED.with(|scoped| scoped.borrow_mut().push(subscriber.into()));
    DefaultGuard {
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
    _not_send: std::marker::PhantomData<*mut ()>,
}

impl Drop for DefaultGuard {
    fn drop(&mut self) {
        let popped = SCOPED.with(|scoped| scoped.borrow_mut().pop());
        // The subscriber may be dropped here; it must not see the stack borrowed.
        drop(popped);
    }
}

/// The subscriber that spans and events made now on this thread go to.
pub fn current() -> Option<Dispatch> {
    let scoped = SCOPED.with(|scoped| scoped.borrow().last().cloned());
    scoped.or_else(|| {
        let global = GLOBAL.load(Ordering::Acquire);
        // SAFETY: a non-null pointer was leaked by `set_global_default` and
        // is never freed or changed again.
        unsafe { global.as_ref() }.cloned()
    })
}
