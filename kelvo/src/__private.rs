//! What the macros expand to; not part of the public interface.

use std::fmt;

use crate::metadata::Event;

use crate::field::{recordable, DebugValue, DisplayValue, Field, Value};
use crate::level::Level;
use crate::span::Span;
use crate::subscriber::{self, Dispatch, Metadata};

use crate::span::Id;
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
        let dispatch = wanted_by(&metadata)?;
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

    /// Makes the span, a child of the current one, with `values` named by
    /// `names` (as `stringify!` writes identifiers: separated by spaces).
    #[inline]
    pub fn span<const N: usize>(self, names: &'a str, values: [&dyn Value; N]) -> Span {
        self.new_span(Parent::Current, &named(names, values))
    }

    /// As [`Site::span`], a child of `parent`.
    pub fn child<const N: usize>(
        self,
        parent: impl Into<Option<Id>>,
        names: &'a str,
        values: [&dyn Value; N],
    ) -> Span {
        self.new_span(Parent::explicit(parent), &named(names, values))
    }

    /// Emits the event of a message alone, under the current span.
    pub fn message(self, args: &fmt::Arguments<'_>) {
        self.emit(Parent::Current, &[message(args)])
    }

    /// Emits the event under the current span, with `values` named as for
    /// [`Site::span`]; a value left without a name is the message.
    pub fn event<const N: usize>(self, names: &'a str, values: [&dyn Value; N]) {
        self.emit(Parent::Current, &named(names, values))
    }
}

/// The current subscriber when it wants `metadata`.
#[inline(always)]
fn wanted_by(metadata: &Metadata<'_>) -> Option<Dispatch> {
    subscriber::with_current(|dispatch, threshold| {
        // Its levels were asked when it was installed.
        let wanted = metadata.level.index() >= threshold && dispatch.subscriber().enabled(metadata);
        if wanted {
            Some(dispatch.clone())
        } else {
            None
        }
    })
}

// One `stringify!` names every field of a call site: a macro call per field
// costs the compiler more than this split costs a span that is wanted.
#[inline(always)]
fn named<'a, const N: usize>(names: &'a str, values: [&'a dyn Value; N]) -> [Field<'a>; N] {
    let mut names = names.split_ascii_whitespace();
    std::array::from_fn(|i| Field::new(names.next().unwrap_or("message"), values[i]))
}

/// The span or event when a subscriber wants it, for call sites whose field
/// values are evaluated in the caller's body.
#[inline]
pub fn enabled<'a>(target: &'a str, level: Level, name: &'a str) -> Option<Site<'a>> {
    Site::enabled(target, level, name)
}

/// Makes the span when a subscriber wants it, else a disabled span: for the
/// shapes `#[instrument]` writes, whose field values are plain names, so
/// that taking them costs nothing when the span is not wanted.
#[inline]
pub fn span<'a, const N: usize>(
    target: &'a str,
    level: Level,
    name: &'a str,
    names: &'a str,
    values: [&dyn Value; N],
) -> Span {
    if subscriber::wanted(level) {
        span_of(target, level, name, names, values)
    } else {
        Span::none()
    }
}

// Out of line, once per number of fields, with all it calls inline: what
// it asks and makes stays in registers. The values come as an array, in
// the instrumented function's frame (16 bytes a field): taken in a closure
// of each call site instead, they would spare that frame half of it, but
// cost the compiler 9% more per instrumented function.
#[inline(never)]
fn span_of<const N: usize>(
    target: &str,
    level: Level,
    name: &str,
    names: &str,
    values: [&dyn Value; N],
) -> Span {
    let metadata = Metadata {
        name,
        target,
        level,
    };
    match wanted_by(&metadata) {
        Some(dispatch) => Span::new(dispatch, &metadata, Parent::Current, &named(names, values)),
        None => Span::none(),
    }
}

/// Emits the event with `make` when a subscriber wants it; as [`span`], for
/// `#[instrument]`'s result events.
#[inline]
pub fn event<'a>(target: &'a str, level: Level, make: impl FnOnce(Site<'a>)) {
    if subscriber::wanted(level) {
        Site::ask_with(target, level, "event", make);
    }
}

/// `Some`, for the patterns of expanded call sites: a shorter path than the
/// prelude's, which a caller may shadow.
pub use std::option::Option::Some;

/// The `if_log_enabled!` condition: there is no second backend, so never,
/// but the level is still a [`Level`].
#[inline(always)]
pub const fn log_enabled(_: Level) -> bool {
    false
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

// `#[instrument]` names a level by its path, `::kelvo::Level::INFO`, and the
// macros call these on it: a method takes fewer tokens than a function with
// the level for an argument, and the compiler's cost of a call grows with
// each token a macro writes.
#[doc(hidden)]
impl Level {
    /// `level_enabled!` at this level.
    #[inline]
    pub fn __enabled(self) -> bool {
        level_enabled(self)
    }

    /// `if_log_enabled!`'s condition at this level.
    #[inline(always)]
    pub const fn __log(self) -> bool {
        log_enabled(self)
    }

    /// [`span`] at this level.
    #[inline]
    pub fn __span<'a, const N: usize>(
        self,
        target: &'a str,
        name: &'a str,
        names: &'a str,
        values: [&dyn Value; N],
    ) -> Span {
        span(target, self, name, names, values)
    }

    // The result events, whole: the value is wrapped out of line.

    /// The event of a return value recorded with `Debug` (`ret`).
    #[inline]
    pub fn __return_debug<T: ReturnDebug + ?Sized>(self, target: &str, value: &T) {
        event(target, self, |s| s.event("return", [&return_debug(value)]))
    }

    /// The event of a return value recorded with `Display` (`ret(Display)`).
    #[inline]
    pub fn __return_display<T: ReturnDisplay + ?Sized>(self, target: &str, value: &T) {
        event(target, self, |s| {
            s.event("return", [&return_display(value)])
        })
    }

    /// The event of an error recorded with `Display` (`err`).
    #[inline]
    pub fn __error_display<T: ErrorDisplay + ?Sized>(self, target: &str, value: &T) {
        event(target, self, |s| s.event("error", [&error_display(value)]))
    }

    /// The event of an error recorded with `Debug` (`err(Debug)`).
    #[inline]
    pub fn __error_debug<T: ErrorDebug + ?Sized>(self, target: &str, value: &T) {
        event(target, self, |s| s.event("error", [&error_debug(value)]))
    }
}
