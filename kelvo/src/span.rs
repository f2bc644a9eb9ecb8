//! Spans: periods of time in which a program does one piece of work.

use std::cell::{Cell, RefCell};
use std::fmt;
use std::marker::PhantomData;
use std::mem::{ManuallyDrop, MaybeUninit};
use std::ops::Deref;
use std::ptr::{self, NonNull};
use std::sync::atomic::{fence, AtomicUsize, Ordering};

use crate::field::{Field, Value};
use crate::metadata::Metadata;
pub use crate::metadata::{Id, NewSpan};
use crate::subscriber::{exclusive, Dispatch};
use crate::thread::thread_number;

/// A span handle. Clones refer to the same span; the span closes when the
/// last clone is dropped (an entered span counts as held).
///
/// A span whose level or target no subscriber wanted is *disabled*: it does
/// nothing and costs nothing ([`Span::none`] makes one directly).
///
/// ```
/// use kelvo::collect::Collector;
/// use kelvo::{field, info, info_span, Span};
///
/// let (collector, _guard) = Collector::scoped();
/// let span = info_span!("request", user = field::Empty);
/// span.in_scope(|| {
///     assert_eq!(Span::current().id(), span.id());
///     info!("inside");
/// });
/// span.record("user", "ann");
/// assert_eq!(collector.span("request").field("user"), Some(&kelvo::FieldValue::Str("ann".into())));
/// assert!(Span::none().is_disabled());
/// ```
#[derive(Clone, Debug)]
pub struct Span {
    inner: Option<Handle>,
}

#[derive(Debug)]
struct Live {
    id: Id,
    dispatch: Dispatch,
}

/// A counted reference to a span's [`Live`] part: an `Arc` without weak
/// references, whose last holder drops it without an atomic write and keeps
/// its memory for the thread's next span.
///
/// Entering a span on the thread that made it takes no reference: the
/// entry is counted in `local`, which only that thread writes, with plain
/// loads and stores. A span made, entered, exited and dropped on one thread
/// then costs no atomic write at all, and no allocation once the thread
/// has closed one. An entry on another thread holds a reference.
///
/// While a guard lives it borrows a handle, so the last holder never meets
/// an entry of the owner thread, except one whose guard was forgotten: it
/// sees `local` above 0 (every change of `local` happened before the owner
/// gave up its handles, or, as the thread ends and drops its entries, is a
/// release store), and leaves the span open and its memory in place, as a
/// forgotten guard's reference always did.
struct Handle {
    counted: NonNull<Counted>,
}

struct Counted {
    holders: AtomicUsize,
    // The number of the thread that made the span; 0 when it had none.
    owner: u64,
    // The entries of the owner thread, written by it alone.
    local: AtomicUsize,
    live: Live,
}

// SAFETY: a handle shares its `Live` as `Arc` does, and `Live` (an id and a
// dispatch) is `Send + Sync`; the count is atomic, and `local` is written by
// one thread only.
unsafe impl Send for Handle {}
unsafe impl Sync for Handle {}

impl Handle {
    #[inline(always)]
    fn new(id: Id, dispatch: Dispatch) -> Handle {
        let spare = SPARE.try_with(Cell::take).ok().flatten();
        let place = Box::leak(spare.unwrap_or_else(|| Box::new(MaybeUninit::uninit())));
        let at = place.as_mut_ptr();
        // Written field by field, in place: a whole `Counted` built on the
        // stack and copied is read back wider than it was written, which
        // stalls the processor.
        // SAFETY: `at` is valid for writes, and every field is written.
        unsafe {
            ptr::addr_of_mut!((*at).holders).write(AtomicUsize::new(1));
            ptr::addr_of_mut!((*at).owner).write(thread_number());
            ptr::addr_of_mut!((*at).local).write(AtomicUsize::new(0));
            ptr::addr_of_mut!((*at).live.id).write(id);
            ptr::addr_of_mut!((*at).live.dispatch).write(dispatch);
        }
        Handle {
            // SAFETY: from a box.
            counted: unsafe { NonNull::new_unchecked(at) },
        }
    }

    fn counted(&self) -> &Counted {
        // SAFETY: freed only when the last handle drops, and this one lives.
        unsafe { self.counted.as_ref() }
    }
}

impl Deref for Handle {
    type Target = Live;

    fn deref(&self) -> &Live {
        &self.counted().live
    }
}

impl Clone for Handle {
    fn clone(&self) -> Handle {
        clone_counted(self.counted)
    }
}

/// A new reference to the span at `counted`, which something holds.
fn clone_counted(counted: NonNull<Counted>) -> Handle {
    // SAFETY: the caller holds the span, by a handle or by an entry.
    let holders = unsafe { &counted.as_ref().holders };
    // As `Arc`: a count that could overflow is a leak of handles.
    if holders.fetch_add(1, Ordering::Relaxed) > isize::MAX as usize {
        std::process::abort();
    }
    Handle { counted }
}

impl Drop for Handle {
    fn drop(&mut self) {
        let counted = self.counted();
        let holders = &counted.holders;
        // A count of 1 is this handle alone, and no other can appear: one is
        // made only from a handle or an entry of another thread (both
        // counted), or from a forgotten entry of the owner's, which `local`
        // tells of. The load sees every other holder's release, as the
        // decrement would. A handle made from a forgotten entry just before
        // its thread ended and dropped the entry was counted before that
        // drop's release, so the count read after `local` shows it.
        let alone = holders.load(Ordering::Acquire) == 1
            && counted.local.load(Ordering::Acquire) == 0
            && holders.load(Ordering::Acquire) == 1;
        if !alone {
            if holders.fetch_sub(1, Ordering::Release) != 1 {
                return;
            }
            fence(Ordering::Acquire);
            // A forgotten guard's entry may make a handle at any time, so
            // this one is given up for real and the span stays open; one
            // made from it since is the last holder now, and closes it.
            if counted.local.load(Ordering::Acquire) != 0 || holders.load(Ordering::Acquire) != 0 {
                return;
            }
        }
        // SAFETY: the last reference; the box came from `Handle::new`,
        // which wrote a `Counted` into it: dropped here once, its memory is
        // spare (and freed should the subscriber's `close` panic).
        let mut place =
            unsafe { Box::from_raw(self.counted.as_ptr().cast::<MaybeUninit<Counted>>()) };
        unsafe { ptr::drop_in_place(place.as_mut_ptr()) };
        // Kept for this thread's next span unless it has one already, or
        // is ending: then it is freed here.
        let _ = SPARE.try_with(|spare| {
            let kept = spare.take().unwrap_or(place);
            spare.set(Some(kept));
        });
    }
}

impl fmt::Debug for Handle {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(&**self, f)
    }
}

/// A span entered on this thread: on the owner thread counted in `local`,
/// elsewhere by a reference it holds.
struct Entry {
    counted: NonNull<Counted>,
    holds: bool,
}

impl Entry {
    fn new(handle: &Handle) -> Entry {
        let counted = handle.counted();
        if counted.owner != 0 && counted.owner == thread_number() {
            let local = &counted.local;
            local.store(local.load(Ordering::Relaxed) + 1, Ordering::Relaxed);
            Entry {
                counted: handle.counted,
                holds: false,
            }
        } else {
            let held = ManuallyDrop::new(handle.clone());
            Entry {
                counted: held.counted,
                holds: true,
            }
        }
    }

    fn live(&self) -> &Live {
        // SAFETY: an entry keeps its span's memory and `Live` in place:
        // by the reference it holds, or through `local` (see `Handle`).
        unsafe { &self.counted.as_ref().live }
    }

    fn is(&self, handle: &Handle) -> bool {
        self.counted == handle.counted
    }

    fn handle(&self) -> Handle {
        clone_counted(self.counted)
    }
}

impl Drop for Entry {
    fn drop(&mut self) {
        if self.holds {
            drop(Handle {
                counted: self.counted,
            });
        } else {
            // SAFETY: as in `live`; this is the owner thread, the only writer.
            // Release: an entry dropped as the thread ends is given up with
            // no handle, and a last holder that reads 0 frees the memory.
            let local = unsafe { &self.counted.as_ref().local };
            local.store(local.load(Ordering::Relaxed) - 1, Ordering::Release);
        }
    }
}

// Entering and leaving are out of line: code that enters a disabled span
// inlines only the test. A span entered from inside a subscriber, or while
// the thread ends, is not entered at all; its guard then exits nothing, not
// even another guard's entry of the same span (on the owner thread, such an
// entry may be all that keeps a forgotten guard's span in memory).
impl Handle {
    /// Whether the span was entered, for its guard to exit it.
    #[inline(never)]
    fn enter(&self) -> bool {
        exclusive(|| {
            let pushed = ENTERED
                .try_with(|entered| match entered.try_borrow_mut() {
                    Ok(mut entered) => {
                        entered.push(Entry::new(self));
                        true
                    }
                    Err(_) => false,
                })
                .unwrap_or(false);
            if pushed {
                self.dispatch.subscriber().enter(self.id);
            }
            pushed
        })
        .unwrap_or(false)
    }

    #[inline(never)]
    fn exit(&self) {
        exclusive(|| {
            // Guards normally drop innermost first; one that was kept longer
            // than a later one still removes its own entry, not another's.
            let removed = ENTERED
                .try_with(|entered| {
                    let mut entered = entered.try_borrow_mut().ok()?;
                    // The innermost, almost always.
                    if entered.last()?.is(self) {
                        return entered.pop();
                    }
                    let at = entered.iter().rposition(|e| e.is(self))?;
                    Some(entered.remove(at))
                })
                .ok()
                .flatten();
            if let Some(entry) = removed {
                self.dispatch.subscriber().exit(self.id);
                // Not the last reference: the caller holds one.
                drop(entry);
            }
        });
    }
}

impl Drop for Live {
    fn drop(&mut self) {
        self.dispatch.close(self.id);
    }
}

thread_local! {
    // The spans entered on this thread, innermost last.
    static ENTERED: RefCell<Vec<Entry>> = const { RefCell::new(Vec::new()) };
    // The memory of the last span closed on this thread, for the next one
    // made here: a span made and closed in a loop then costs no allocation.
    static SPARE: Cell<Option<Box<MaybeUninit<Counted>>>> = const { Cell::new(None) };
}

/// Where a new span or event hangs in the tree.
#[doc(hidden)]
#[derive(Clone, Copy, Debug)]
pub enum Parent {
    /// The innermost span entered on this thread.
    Current,
    /// The given parent; `None` makes a root.
    Explicit(Option<Id>),
}

impl Parent {
    /// An explicit parent: `None`, a `Span` or `&Span`, an `Id` or `&Id`, or an `Option<Id>`.
    pub fn explicit(parent: impl Into<Option<Id>>) -> Self {
        Parent::Explicit(parent.into())
    }

    #[inline(always)]
    pub(crate) fn resolve(self, dispatch: &Dispatch) -> Option<Id> {
        match self {
            Parent::Explicit(id) => id,
            Parent::Current => ENTERED
                .try_with(|entered| {
                    entered
                        .try_borrow()
                        .ok()?
                        .iter()
                        .rev()
                        .map(Entry::live)
                        .find(|live| live.dispatch.same_as(dispatch))
                        .map(|live| live.id)
                })
                .ok()
                .flatten(),
        }
    }
}

impl Span {
    /// Creates a span through `dispatch`, which has already said it wants it.
    #[inline(always)]
    pub(crate) fn new(
        dispatch: Dispatch,
        metadata: &Metadata<'_>,
        parent: Parent,
        fields: &[Field<'_>],
    ) -> Span {
        let parent = parent.resolve(&dispatch);
        // The handle is allocated inside too: an instrumented allocator
        // makes no span for it.
        let inner = exclusive(|| {
            let id = dispatch.subscriber().new_span(&NewSpan {
                metadata,
                parent,
                fields,
            });
            Handle::new(id, dispatch)
        });
        Span { inner }
    }

    /// A disabled span.
    pub const fn none() -> Span {
        Span { inner: None }
    }

    /// The innermost span entered on this thread, or a disabled span.
    pub fn current() -> Span {
        let inner = ENTERED
            .try_with(|entered| entered.try_borrow().ok()?.last().map(Entry::handle))
            .ok()
            .flatten();
        Span { inner }
    }

    /// True when the span records nothing.
    pub fn is_disabled(&self) -> bool {
        self.inner.is_none()
    }

    /// The span's id and its subscriber, `None` when it is disabled.
    pub(crate) fn live(&self) -> Option<(Id, &Dispatch)> {
        self.inner.as_ref().map(|live| (live.id, &live.dispatch))
    }

    /// The span's id, `None` when it is disabled.
    pub fn id(&self) -> Option<Id> {
        self.inner.as_ref().map(|live| live.id)
    }

    /// Enters the span: until the guard drops, it is the current span of this
    /// thread and the parent of spans and events made without an explicit one.
    ///
    /// Do not hold the guard across an `.await`: the span would stay
    /// entered on this thread while other tasks run there, and their spans
    /// and events would be recorded inside it. Attach the span to the
    /// future instead, with [`Instrument::instrument`](crate::Instrument)
    /// or `#[instrument]` on the `async fn`: the span is then entered
    /// around each poll only.
    ///
    /// ```
    /// use kelvo::{info, info_span, Instrument};
    ///
    /// async fn fetch() {}
    ///
    /// // Not: `let _g = span.enter(); fetch().await;`
    /// let work = async {
    ///     fetch().await;
    ///     info!("fetched");
    /// }
    /// .instrument(info_span!("work"));
    /// # drop(work);
    /// ```
    #[inline]
    pub fn enter(&self) -> Entered<'_> {
        Entered {
            entered: self.inner.as_ref().filter(|live| live.enter()),
            not_send: PhantomData,
        }
    }

    /// Enters the span and returns a guard that owns it: the span stays
    /// entered, and open, until the guard drops.
    ///
    /// ```
    /// let _work = kelvo::info_span!("work").entered();
    /// ```
    #[inline]
    pub fn entered(self) -> EnteredSpan {
        EnteredSpan {
            entered: self.inner.as_ref().map_or(false, Handle::enter),
            span: self,
            not_send: PhantomData,
        }
    }

    /// Runs `f` with the span entered.
    pub fn in_scope<T>(&self, f: impl FnOnce() -> T) -> T {
        let _entered = self.enter();
        f()
    }

    /// Records that this span follows from `cause` (a `&Span`, a `Span`, an
    /// `Id`, an `&Id` or an `Option<Id>`): it was caused by it without being
    /// inside it. A disabled cause links nothing.
    pub fn follows_from(&self, cause: impl Into<Option<Id>>) -> &Self {
        if let (Some(live), Some(cause)) = (&self.inner, cause.into()) {
            live.dispatch.follows_from(live.id, cause);
        }
        self
    }

    /// Records `value` for the field `name`, typically one declared with
    /// [`field::Empty`](crate::field::Empty) when the span was made.
    pub fn record<V: Value>(&self, name: &str, value: V) -> &Self {
        if let Some(live) = &self.inner {
            let field = Field::new(name, &value);
            live.dispatch.record(live.id, std::slice::from_ref(&field));
        }
        self
    }
}

impl From<&Span> for Option<Id> {
    fn from(span: &Span) -> Self {
        span.id()
    }
}

impl From<Span> for Option<Id> {
    fn from(span: Span) -> Self {
        span.id()
    }
}

impl From<&Id> for Option<Id> {
    fn from(id: &Id) -> Self {
        Some(*id)
    }
}

/// The guard of an entered span: dropping it exits the span. It stays on the
/// thread that entered the span. A guard that is never dropped
/// (`mem::forget`) leaves its span entered on that thread, and open, for good.
#[must_use = "the span is exited as soon as the guard is dropped"]
#[derive(Debug)]
pub struct Entered<'a> {
    // The span to exit: none when it is disabled or was not entered.
    entered: Option<&'a Handle>,
    not_send: PhantomData<*mut ()>,
}

impl Drop for Entered<'_> {
    #[inline]
    fn drop(&mut self) {
        if let Some(live) = self.entered {
            live.exit();
        }
    }
}

/// An entered span that the guard owns; made by [`Span::entered`].
#[must_use = "the span is exited as soon as the guard is dropped"]
#[derive(Debug)]
pub struct EnteredSpan {
    span: Span,
    // Whether `span` was entered, so that dropping the guard exits it.
    entered: bool,
    not_send: PhantomData<*mut ()>,
}

impl EnteredSpan {
    /// The span.
    pub fn span(&self) -> &Span {
        &self.span
    }

    /// Exits the span and gives it back.
    pub fn exit(mut self) -> Span {
        self.leave();
        std::mem::replace(&mut self.span, Span::none())
    }

    #[inline]
    fn leave(&mut self) {
        if std::mem::take(&mut self.entered) {
            if let Some(live) = &self.span.inner {
                live.exit();
            }
        }
    }
}

impl Drop for EnteredSpan {
    #[inline]
    fn drop(&mut self) {
        self.leave();
    }
}

#[cfg(test)]
mod tests {
    use std::cell::RefCell;

    use super::{EnteredSpan, Span};
    use crate::collect::Collector;
    use crate::metadata::{Event, Id, NewSpan};
    use crate::{event, span, subscriber, Level, Subscriber};

    thread_local! {
        static STASHED: RefCell<Option<EnteredSpan>> = const { RefCell::new(None) };
    }

    // Enters the current span from inside its `event`, where entering is
    // skipped, and keeps the guard for the test to drop outside.
    struct EntersWhileHandling(Collector);

    impl Subscriber for EntersWhileHandling {
        fn new_span(&self, span: &NewSpan<'_>) -> Id {
            self.0.new_span(span)
        }
        fn event(&self, event: &Event<'_>) {
            self.0.event(event);
            STASHED.with(|s| *s.borrow_mut() = Some(Span::current().entered()));
        }
        fn enter(&self, span: Id) {
            self.0.enter(span)
        }
        fn exit(&self, span: Id) {
            self.0.exit(span)
        }
        fn close(&self, span: Id) {
            self.0.close(span)
        }
    }

    // A guard whose entry was skipped exits nothing when it drops outside:
    // not the entry of another guard of the same span, which stays current
    // until its own guard drops. (On the thread that made the span, the
    // entry it would take is also what keeps a forgotten guard's span in
    // memory.)
    #[test]
    fn a_guard_made_inside_a_subscriber_exits_no_other_guards_entry() {
        let c = Collector::new();
        subscriber::with_default(EntersWhileHandling(c.clone()), || {
            let span = span!(Level::INFO, "outer");
            let guard = span.enter();
            event!(Level::INFO, "stash");
            drop(STASHED.with(|s| s.borrow_mut().take()));
            assert_eq!(Span::current().id(), span.id());
            drop(guard);
            assert!(Span::current().is_disabled());
        });
        assert_eq!(
            c.timeline(),
            [
                "new outer",
                "enter outer",
                "event INFO message=stash",
                "exit outer",
                "close outer",
            ]
        );
    }
}
