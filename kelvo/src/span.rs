//! Spans: periods of time in which a program does one piece of work.

use std::cell::RefCell;
use std::marker::PhantomData;
use std::num::NonZeroU64;
use std::sync::Arc;

use crate::field::{Field, Value};
use crate::subscriber::{Dispatch, Metadata};

/// The identity of a span, chosen by the subscriber that made it.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Id(NonZeroU64);

impl Id {
    /// The id numbered `n`.
    ///
    /// # Panics
    /// When `n` is 0: ids start at 1.
    pub fn from_u64(n: u64) -> Self {
        Id(NonZeroU64::new(n).expect("span ids start at 1"))
    }

    /// The number of the id.
    pub fn into_u64(self) -> u64 {
        self.0.get()
    }
}

/// What a subscriber learns of a new span.
#[derive(Debug)]
pub struct NewSpan<'a> {
    /// Its name, target and level.
    pub metadata: &'a Metadata<'a>,
    /// The explicit parent, or else the innermost entered span of the same
    /// subscriber on this thread; `None` for a root span.
    pub parent: Option<Id>,
    /// The fields given when it was made, in the order written.
    pub fields: &'a [Field<'a>],
}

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
    inner: Option<Arc<Live>>,
}

#[derive(Debug)]
struct Live {
    id: Id,
    dispatch: Dispatch,
}

// Entering and leaving are out of line: code that enters a disabled span
// inlines only the test.
impl Live {
    #[inline(never)]
    fn enter(self: &Arc<Self>) {
        self.dispatch.subscriber().enter(self.id);
        ENTERED.with(|entered| entered.borrow_mut().push(Arc::clone(self)));
    }

    #[inline(never)]
    fn exit(self: &Arc<Self>) {
        // Guards normally drop innermost first; one that was kept longer
        // than a later one still removes its own entry, not another's.
        ENTERED.with(|entered| {
            let mut entered = entered.borrow_mut();
            if let Some(at) = entered.iter().rposition(|e| Arc::ptr_eq(e, self)) {
                entered.remove(at);
            }
        });
        self.dispatch.subscriber().exit(self.id);
    }
}

impl Drop for Live {
    fn drop(&mut self) {
        self.dispatch.subscriber().close(self.id);
    }
}

thread_local! {
    // The spans entered on this thread, innermost last.
    static ENTERED: RefCell<Vec<Arc<Live>>> = const { RefCell::new(Vec::new()) };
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

    pub(crate) fn resolve(self, dispatch: &Dispatch) -> Option<Id> {
        match self {
            Parent::Explicit(id) => id,
            Parent::Current => ENTERED.with(|entered| {
                entered
                    .borrow()
                    .iter()
                    .rev()
                    .find(|live| live.dispatch.same_as(dispatch))
                    .map(|live| live.id)
            }),
        }
    }
}

impl Span {
    /// Creates a span through `dispatch`, which has already said it wants it.
    pub(crate) fn new(
        dispatch: Dispatch,
        metadata: &Metadata<'_>,
        parent: Parent,
        fields: &[Field<'_>],
    ) -> Span {
        let parent = parent.resolve(&dispatch);
        let id = dispatch.subscriber().new_span(&NewSpan {
            metadata,
            parent,
            fields,
        });
        Span {
            inner: Some(Arc::new(Live { id, dispatch })),
        }
    }

    /// A disabled span.
    pub const fn none() -> Span {
        Span { inner: None }
    }

    /// The innermost span entered on this thread, or a disabled span.
    pub fn current() -> Span {
        let inner = ENTERED.with(|entered| entered.borrow().last().cloned());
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
    #[inline]
    pub fn enter(&self) -> Entered<'_> {
        if let Some(live) = &self.inner {
            live.enter();
        }
        Entered {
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
            live.dispatch.subscriber().follows_from(live.id, cause);
        }
        self
    }

    /// Records `value` for the field `name`, typically one declared with
    /// [`field::Empty`](crate::field::Empty) when the span was made.
    pub fn record<V: Value>(&self, name: &str, value: V) -> &Self {
        if let Some(live) = &self.inner {
            let field = Field::new(name, &value);
            live.dispatch
                .subscriber()
                .record(live.id, std::slice::from_ref(&field));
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
/// thread that entered the span.
#[must_use = "the span is exited as soon as the guard is dropped"]
#[derive(Debug)]
pub struct Entered<'a> {
    span: &'a Span,
    not_send: PhantomData<*mut ()>,
}

impl Drop for Entered<'_> {
    #[inline]
    fn drop(&mut self) {
        if let Some(live) = &self.span.inner {
            live.exit();
        }
    }
}
