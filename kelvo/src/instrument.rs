//! Futures that run inside a span.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use crate::span::Span;

/// Attaches a span to a future: the span is entered around every poll, so
/// that what the future does between two awaits belongs to it.
///
/// ```
/// use kelvo::{info_span, Instrument};
/// let work = async { 1 + 1 }.instrument(info_span!("work"));
/// # drop(work);
/// ```
pub trait Instrument: Sized {
    /// Attaches `span`: it is entered around every poll of the future.
    fn instrument(self, span: Span) -> Instrumented<Self> {
        Instrumented { inner: self, span }
    }

    /// Attaches the span that is current now, where the future is made.
    fn in_current_span(self) -> Instrumented<Self> {
        self.instrument(Span::current())
    }
}

impl<T: Sized> Instrument for T {}

/// A future with its span; made by [`Instrument::instrument`].
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Instrumented<T> {
    inner: T,
    span: Span,
}

impl<T> Instrumented<T> {
    /// The attached span.
    pub fn span(&self) -> &Span {
        &self.span
    }
}

impl<T: Future> Future for Instrumented<T> {
    type Output = T::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Self::Output> {
        // SAFETY: `inner` is pinned structurally: nothing moves it out of an
        // `Instrumented`, there is no `Drop` impl, and `Instrumented` is
        // `Unpin` only when `T` is.
        let this = unsafe { self.get_unchecked_mut() };
        let _entered = this.span.enter();
        unsafe { Pin::new_unchecked(&mut this.inner) }.poll(cx)
    }
}
