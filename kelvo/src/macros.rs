//! The macros that make spans and events; their syntax is described in the crate documentation.

/// Makes a [`Span`](crate::Span) (see [the syntax](crate#span-and-event-syntax)).
///
/// ```
/// use kelvo::{span, Level};
/// let user = "ann";
/// let span = span!(target: "app::db", Level::DEBUG, "query", table = "orders", %user);
/// let _entered = span.enter();
/// ```
#[macro_export]
macro_rules! span {
    ($($args:tt)*) => { $crate::__kelvo_head!(span [] $($args)*) };
}

/// Emits an event (see [the syntax](crate#span-and-event-syntax)).
///
/// ```
/// use kelvo::{event, Level};
/// let n = 3;
/// event!(Level::WARN, retries = n, "giving up after {} tries", n);
/// ```
#[macro_export]
macro_rules! event {
    ($($args:tt)*) => { $crate::__kelvo_head!(event [] $($args)*) };
}

/// An event at `TRACE`: `trace!([target: ..,] [parent: ..,] fields/message)`.
#[macro_export]
macro_rules! trace {
    ($($args:tt)*) => { $crate::__kelvo_head!(event [$crate::Level::TRACE,] $($args)*) };
}

/// An event at `DEBUG`.
#[macro_export]
macro_rules! debug {
    ($($args:tt)*) => { $crate::__kelvo_head!(event [$crate::Level::DEBUG,] $($args)*) };
}

/// An event at `INFO`.
#[macro_export]
macro_rules! info {
    ($($args:tt)*) => { $crate::__kelvo_head!(event [$crate::Level::INFO,] $($args)*) };
}

/// An event at `WARN`.
#[macro_export]
macro_rules! warn {
    ($($args:tt)*) => { $crate::__kelvo_head!(event [$crate::Level::WARN,] $($args)*) };
}

/// An event at `ERROR`.
#[macro_export]
macro_rules! error {
    ($($args:tt)*) => { $crate::__kelvo_head!(event [$crate::Level::ERROR,] $($args)*) };
}

/// A span at `TRACE`: `trace_span!([target: ..,] [parent: ..,] NAME, fields)`.
#[macro_export]
macro_rules! trace_span {
    ($($args:tt)*) => { $crate::__kelvo_head!(span [$crate::Level::TRACE,] $($args)*) };
}

/// A span at `DEBUG`.
#[macro_export]
macro_rules! debug_span {
    ($($args:tt)*) => { $crate::__kelvo_head!(span [$crate::Level::DEBUG,] $($args)*) };
}

/// A span at `INFO`.
#[macro_export]
macro_rules! info_span {
    ($($args:tt)*) => { $crate::__kelvo_head!(span [$crate::Level::INFO,] $($args)*) };
}

/// A span at `WARN`.
#[macro_export]
macro_rules! warn_span {
    ($($args:tt)*) => { $crate::__kelvo_head!(span [$crate::Level::WARN,] $($args)*) };
}

/// A span at `ERROR`.
#[macro_export]
macro_rules! error_span {
    ($($args:tt)*) => { $crate::__kelvo_head!(span [$crate::Level::ERROR,] $($args)*) };
}

/// True when the current subscriber may want something at this level.
///
/// ```
/// if kelvo::level_enabled!(kelvo::Level::TRACE) {
///     // compute an expensive value to record
/// }
/// ```
#[macro_export]
macro_rules! level_enabled {
    ($level:expr $(,)?) => {
        $crate::__private::level_enabled($level)
    };
}

/// `if_log_enabled!(LEVEL, { A } else { B })`: runs `A` when a second logging
/// backend, one that receives spans and events besides the subscribers, would
/// take records at `LEVEL`, else `B`.
///
/// Instrumented code asks this next to [`level_enabled!`], so that a span is
/// made for such a backend even when no subscriber wants it. This library has
/// no second backend, so there is never one to feed: the macro always runs
/// the `else` branch (or nothing without one), and the level check alone
/// decides. The level and both branches are still type-checked, so that code
/// that compiles here compiles the same with a backend.
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, $yes:block else $no:block) => {{
        let _: $crate::Level = $level;
        $crate::if_log_enabled!($yes else $no)
    }};
    ($level:expr, $yes:block) => {
        $crate::if_log_enabled!($level, $yes else {})
    };
    ($yes:block else $no:block) => {
        if false $yes else $no
    };
    ($yes:block) => {
        $crate::if_log_enabled!($yes else {})
    };
}

/// Reads the optional `target:` and `parent:` in front of a span or event;
/// `[LEVEL,]` is the level that the level-named macros supply.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_head {
    ($kind:tt [$($level:tt)*] target: $target:expr, parent: $parent:expr, $($rest:tt)*) => {
        $crate::__kelvo_make!($kind, $target, $crate::__private::Parent::explicit($parent), $($level)* $($rest)*)
    };
    ($kind:tt [$($level:tt)*] target: $target:expr, $($rest:tt)*) => {
        $crate::__kelvo_make!($kind, $target, $crate::__private::Parent::Current, $($level)* $($rest)*)
    };
    ($kind:tt [$($level:tt)*] parent: $parent:expr, $($rest:tt)*) => {
        $crate::__kelvo_make!(
            $kind, ::core::module_path!(), $crate::__private::Parent::explicit($parent), $($level)* $($rest)*
        )
    };
    ($kind:tt [$($level:tt)*] $($rest:tt)*) => {
        $crate::__kelvo_make!($kind, ::core::module_path!(), $crate::__private::Parent::Current, $($level)* $($rest)*)
    };
}

#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_make {
    (span, $target:expr, $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        match $crate::__private::Site::enabled(&$target, $level, &$name) {
            ::core::option::Option::Some(site) => {
                site.span($parent, &$crate::__kelvo_fields!([] $($($fields)*)?))
            }
            ::core::option::Option::None => $crate::Span::none(),
        }
    };
    (event, $target:expr, $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        match $crate::__private::Site::enabled(&$target, $level, "event") {
            ::core::option::Option::Some(site) => {
                site.event($parent, &$crate::__kelvo_fields!([] $($($fields)*)?))
            }
            ::core::option::Option::None => {}
        }
    };
}

/// Turns a field list into an array of fields, one entry at a time; the
/// name goes on to `__kelvo_value` with what follows it.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_fields {
    ([$($out:tt)*]) => { [$($out)*] };
    ([$($out:tt)*] , $($rest:tt)*) => { $crate::__kelvo_fields!([$($out)*] $($rest)*) };
    // A format string and its arguments are the message; nothing follows them.
    ([$($out:tt)*] $format:literal $($args:tt)*) => {
        [$($out)* $crate::__private::message(::core::format_args!($format $($args)*))]
    };
    ([$($out:tt)*] { $name:expr } = $($rest:tt)*) => {
        $crate::__kelvo_value!([$($out)*] ($name) $($rest)*)
    };
    ([$($out:tt)*] $first:ident $(. $next:ident)* = $($rest:tt)*) => {
        $crate::__kelvo_value!([$($out)*] ($crate::__kelvo_name!($first $(. $next)*)) $($rest)*)
    };
    ([$($out:tt)*] ? $first:ident $(. $next:ident)* $(, $($rest:tt)*)?) => {
        $crate::__kelvo_value!(
            [$($out)*] ($crate::__kelvo_name!($first $(. $next)*)) ? $first $(. $next)* $(, $($rest)*)?
        )
    };
    ([$($out:tt)*] % $first:ident $(. $next:ident)* $(, $($rest:tt)*)?) => {
        $crate::__kelvo_value!(
            [$($out)*] ($crate::__kelvo_name!($first $(. $next)*)) % $first $(. $next)* $(, $($rest)*)?
        )
    };
    ([$($out:tt)*] $first:ident $(. $next:ident)* $(, $($rest:tt)*)?) => {
        $crate::__kelvo_value!(
            [$($out)*] ($crate::__kelvo_name!($first $(. $next)*)) $first $(. $next)* $(, $($rest)*)?
        )
    };
}

/// Reads one field value after its name, then goes on with the rest.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_value {
    ([$($out:tt)*] ($name:expr) ? $value:expr $(, $($rest:tt)*)?) => {
        $crate::__kelvo_fields!(
            [$($out)* $crate::field::Field::new(&$name, &$crate::field::debug(&$value)),] $($($rest)*)?
        )
    };
    ([$($out:tt)*] ($name:expr) % $value:expr $(, $($rest:tt)*)?) => {
        $crate::__kelvo_fields!(
            [$($out)* $crate::field::Field::new(&$name, &$crate::field::display(&$value)),] $($($rest)*)?
        )
    };
    ([$($out:tt)*] ($name:expr) $value:expr $(, $($rest:tt)*)?) => {
        $crate::__kelvo_fields!([$($out)* $crate::field::Field::new(&$name, &$value),] $($($rest)*)?)
    };
}

/// A dotted field name as text: `user.id` gives `"user.id"`.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_name {
    ($first:ident $(. $next:ident)*) => {
        ::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($next))*)
    };
}
