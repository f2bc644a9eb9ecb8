//! What the macros expand to; not part of the public interface.

use std::fmt;

use crate::metadata::Event;

use crate::field::{recordable, DebugValue, DisplayValue, Field};
use crate::level::Level;
use crate::span::Span;
use crate::subscriber::{self, Dispatch, Metadata};

pub use crate::span::Parent;

/// A span or an event that the current subscriber wants, not yet made.
pub struct Site<'a> {
    dispatch: Dispatch,
    metadata: Metadata<'a>,
}

impl<'a> Site<'a> {
    /// The span or event when a subscriber wants it: the caller then
    /// evaluates its fields in its own body, where they may use `?`,
    /// `.await` or `return` as any expression there may.
    #[inline]
    pub fn enabled(target: &'a str, level: Level, name: &'a str) -> Option<Self> {
        if subscriber::wanted(level) {
            Site::ask(target, level, name)
        } else {
            None
        }
    }

    /// Makes the span with `make` when a subscriber wants it, else a
    /// disabled span. For the shapes `#[instrument]` writes, whose field
    /// values are plain names: `make` runs out of line.
    #[inline]
    pub fn span(
        target: &'a str,
        level: Level,
        name: &'a str,
        make: impl FnOnce(Self) -> Span,
    ) -> Span {
        if subscriber::wanted(level) {
            Site::ask_with(target, level, name, make).unwrap_or_else(Span::none)
        } else {
            Span::none()
        }
    }

    /// Emits the event with `make` when a subscriber wants it; as
    /// [`Site::span`], for `#[instrument]`'s result events.
    #[inline]
    pub fn event(target: &'a str, level: Level, make: impl FnOnce(Self)) {
        if subscriber::wanted(level) {
            Site::ask_with(target, level, "event", make);
        }
    }

    // Out of line, with `make` and the fields it builds: an instrumented
    // function's frame stays about as small as without the attribute. The
    // question is asked inline here: a site handed back through memory
    // costs more to read than to make.
    #[inline(never)]
    fn ask_with<T>(
        target: &'a str,
        level: Level,
        name: &'a str,
        make: impl FnOnce(Self) -> T,
    ) -> Option<T> {
        Site::ask_inline(target, level, name).map(make)
    }

    #[inline(never)]
    fn ask(target: &'a str, level: Level, name: &'a str) -> Option<Self> {
        Site::ask_inline(target, level, name)
    }

    #[inline(always)]
    fn ask_inline(target: &'a str, level: Level, name: &'a str) -> Option<Self> {
        let metadata = Metadata {
            name,
            target,
            level,
        };
        let dispatch = subscriber::with_current(|dispatch, threshold| {
            // Its levels were asked when it was installed.
            let wanted = level.index() >= threshold && dispatch.subscriber().enabled(&metadata);
            if wanted {
                Some(dispatch.clone())
            } else {
                None
            }
        })?;
        Some(Site { dispatch, metadata })
    }

    /// Makes the span, a child of `parent`.
    pub fn new_span(self, parent: Parent, fields: &[Field<'_>]) -> Span {
        Span::new(self.dispatch, &self.metadata, parent, fields)
    }

    /// Emits the event, under `parent`.
    pub fn emit(self, parent: Parent, fields: &[Field<'_>]) {
        let parent = parent.resolve(&self.dispatch);
        self.dispatch.event(&Event {
            metadata: &self.metadata,
            parent,
            fields,
        });
    }
}

#[inline]
pub fn level_enabled(level: Level) -> bool {
    subscriber::wanted(level) && current_level_enabled(level)
}

#[inline(never)]
fn current_level_enabled(level: Level) -> bool {
    !subscriber::busy()
        && subscriber::with_current(|_, threshold| Some(level.index() >= threshold))
            .unwrap_or(false)
}

/// The field that holds an event's formatted message.
pub fn message<'a>(args: &'a fmt::Arguments<'a>) -> Field<'a> {
    Field::new("message", args)
}

// The result events of `#[instrument]`: the same wrappers as `?` and `%`, with
// errors that name the attribute's options.
recordable!(
    ReturnDebug: Debug,
    "the return value `{Self}` is not `Debug`: write `ret(Display)` to record it with \
     `Display`, or implement `Debug` for it",
    "`ret` records the return value with `Debug`"
);
recordable!(
    ReturnDisplay: Display,
    "the return value `{Self}` is not `Display`: write `ret` to record it with `Debug`, \
     or implement `Display` for it",
    "`ret(Display)` records the return value with `Display`"
);
recordable!(
    ErrorDisplay: Display,
    "the error `{Self}` is not `Display`: write `err(Debug)` to record it with `Debug`, \
     or implement `Display` for it",
    "`err` records the error with `Display`"
);
recordable!(
    ErrorDebug: Debug,
    "the error `{Self}` is not `Debug`: write `err` to record it with `Display`, \
     or implement `Debug` for it",
    "`err(Debug)` records the error with `Debug`"
);

pub fn return_debug<T: ReturnDebug + ?Sized>(value: &T) -> DebugValue<&T> {
    crate::field::debug(value)
}

pub fn return_display<T: ReturnDisplay + ?Sized>(value: &T) -> DisplayValue<&T> {
    crate::field::display(value)
}

pub fn error_display<T: ErrorDisplay + ?Sized>(value: &T) -> DisplayValue<&T> {
    crate::field::display(value)
}

pub fn error_debug<T: ErrorDebug + ?Sized>(value: &T) -> DebugValue<&T> {
    crate::field::debug(value)
}
