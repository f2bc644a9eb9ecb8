//! The macros that make spans and events; their syntax is described in the crate documentation.

/// Makes a [`Span`](crate::Span) (see [the syntax](crate#span-and-event-syntax)).
///
/// ```
/// use kelvo::{span, Level};
/// let user = "ann";
/// let span = span!(target: "app::db", Level::DEBUG, "query", table = "orders", %user);
/// let _entered = span.enter();
/// ```
// Each arm matches its shape in one step, and the compiler's cost of a call
// is mostly in what it writes out: few tokens, no nested macro but one
// `stringify!` for all the names. `#[instrument]`'s shapes come first, told
// apart by their literal tokens (`module_path!()` or a literal target, its
// `::kelvo::Level::` path, plain names as values) before any expression is
// read. A `target:` followed by `parent:` never reaches an arm that reads a
// level expression there: older compilers read `parent: ..` as a type
// ascription, and some as an error.
#[macro_export]
macro_rules! span {
    // Values that are names, or names recorded with `Debug`, as `#[instrument]`
    // writes its parameters: only borrowed, and the span made out of line,
    // once per number of fields. Any other value (it may hold `?` or
    // `.await`) is evaluated in the caller's body. Spans with fields, the
    // most common, meet their arm first.
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, $name:literal
        $(, $field:ident = $($value:ident)? $(::kelvo::field::debug(&$debug:ident))?)+ $(,)?) => {
        $crate::Level::$level.__span(&$t $(! $ta)?, $name,
            ::core::stringify!($($field)*), [$(&$($value)? $($crate::field::debug(&$debug))?),*])
    };
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, $name:literal $(,)?) => {
        $crate::Level::$level.__span(&$t $(! $ta)?, $name, "", [])
    };
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, $name:literal $(, $field:ident = $value:expr)* $(,)?) => {
        match $crate::__private::enabled(&$t $(! $ta)?, $crate::Level::$level, $name) {
            $crate::__private::Some(s) => s.span(::core::stringify!($($field)*), [$(&&$value),*]),
            _ => $crate::Span::none(),
        }
    };
    (target: $t:tt $(! $ta:tt)?, parent: $parent:expr, ::kelvo::Level::$level:ident, $name:literal
        $(, $field:ident = $value:expr)* $(,)?) => {
        match $crate::__private::enabled(&$t $(! $ta)?, $crate::Level::$level, $name) {
            $crate::__private::Some(s) => s.child($parent, ::core::stringify!($($field)*), [$(&&$value),*]),
            _ => $crate::Span::none(),
        }
    };
    // The same shapes with any target, level and name.
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $field:ident = $value:expr)* $(,)?) => {
        match $crate::__private::enabled(&$target, $level, &$name) {
            $crate::__private::Some(s) => s.child($parent, ::core::stringify!($($field)*), [$(&&$value),*]),
            _ => $crate::Span::none(),
        }
    };
    (target: $target:expr, parent: $($rest:tt)*) => { $crate::__kelvo_head!(span [] target: $target, parent: $($rest)*) };
    (target: $target:expr, $level:expr, $name:expr $(, $field:ident = $value:expr)* $(,)?) => {
        match $crate::__private::enabled(&$target, $level, &$name) {
            $crate::__private::Some(s) => s.span(::core::stringify!($($field)*), [$(&&$value),*]),
            _ => $crate::Span::none(),
        }
    };
    ($($args:tt)*) => { $crate::__kelvo_head!(span [] $($args)*) };
}

/// Emits an event (see [the syntax](crate#span-and-event-syntax)).
///
/// ```
/// use kelvo::{event, Level};
/// let n = 3;
/// event!(Level::WARN, retries = n, "giving up after {} tries", n);
/// ```
// The result events of `#[instrument]` (`target:`, the level, one `return` or
// `error` field of a name) are made out of line in one step, as its spans;
// other result fields through `__kelvo_result`, the rest as for `span!`.
#[macro_export]
macro_rules! event {
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, return = ? $value:ident) => {
        $crate::Level::$level.__return_debug(&$t $(! $ta)?, &$value)
    };
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, error = % $value:ident) => {
        $crate::Level::$level.__error_display(&$t $(! $ta)?, &$value)
    };
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, return = % $value:ident) => {
        $crate::Level::$level.__return_display(&$t $(! $ta)?, &$value)
    };
    (target: $t:tt $(! $ta:tt)?, ::kelvo::Level::$level:ident, error = ? $value:ident) => {
        $crate::Level::$level.__error_debug(&$t $(! $ta)?, &$value)
    };
    (target: $target:expr, parent: $($rest:tt)*) => { $crate::__kelvo_head!(event [] target: $target, parent: $($rest)*) };
    (target: $target:expr, $level:expr, $field:ident = ? $value:expr) => {
        if let $crate::__private::Some(s) = $crate::__private::enabled(&$target, $level, "event") {
            s.event(::core::stringify!($field), [&$crate::__kelvo_result!(debug $field $value)])
        }
    };
    (target: $target:expr, $level:expr, $field:ident = % $value:expr) => {
        if let $crate::__private::Some(s) = $crate::__private::enabled(&$target, $level, "event") {
            s.event(::core::stringify!($field), [&$crate::__kelvo_result!(display $field $value)])
        }
    };
    ($($args:tt)*) => { $crate::__kelvo_head!(event [] $($args)*) };
}

// The macros named for a level: a message alone, and fields of a name and a
// value (`?` or `%` in front) before it, with or without a target, are made
// in one step; any other form goes through `__kelvo_head`. A field's `?` or
// `%` is an optional token in front of its value; each binds a repetition
// that never matches (nothing may follow the sigil but the value), so that
// the output can test which was given.
macro_rules! level_macros {
    ($d:tt $($level:ident $event:ident $span:ident,)*) => {$(
        #[doc = ::core::concat!("An event at `", ::core::stringify!($level), "`: `", ::core::stringify!($event),
            "!([target: ..,] [parent: ..,] fields/message)`.")]
        #[macro_export]
        macro_rules! $event {
            ($d format:literal $d($d args:tt)*) => {
                if let $d crate::__private::Some(s) =
                    $d crate::__private::enabled(::core::module_path!(), $d crate::Level::$level, "event")
                {
                    s.message(&::core::format_args!($d format $d($d args)*))
                }
            };
            (target: $d target:expr, $d format:literal $d($d args:tt)*) => {
                if let $d crate::__private::Some(s) =
                    $d crate::__private::enabled(&$d target, $d crate::Level::$level, "event")
                {
                    s.message(&::core::format_args!($d format $d($d args)*))
                }
            };
            ($d($d field:ident = $d(? $d(@ $d debug:tt)*)? $d(% $d(@ $d display:tt)*)? $d value:expr),+
                $d(, $d format:literal $d($d args:tt)*)?) => {
                if let $d crate::__private::Some(s) =
                    $d crate::__private::enabled(::core::module_path!(), $d crate::Level::$level, "event")
                {
                    s.event(::core::stringify!($d($d field)*), [$d(&$d($d crate::field::debug $d($d debug)*)?
                        $d($d crate::field::display $d($d display)*)? (&$d value),)+
                        $d(&::core::format_args!($d format $d($d args)*))?])
                }
            };
            (target: $d target:expr, $d($d field:ident = $d(? $d(@ $d debug:tt)*)? $d(% $d(@ $d display:tt)*)? $d value:expr),+
                $d(, $d format:literal $d($d args:tt)*)?) => {
                if let $d crate::__private::Some(s) =
                    $d crate::__private::enabled(&$d target, $d crate::Level::$level, "event")
                {
                    s.event(::core::stringify!($d($d field)*), [$d(&$d($d crate::field::debug $d($d debug)*)?
                        $d($d crate::field::display $d($d display)*)? (&$d value),)+
                        $d(&::core::format_args!($d format $d($d args)*))?])
                }
            };
            ($d($d args:tt)*) => { $d crate::__kelvo_head!(event [$d crate::Level::$level,] $d($d args)*) };
        }

        #[doc = ::core::concat!("A span at `", ::core::stringify!($level), "`: `", ::core::stringify!($span),
            "!([target: ..,] [parent: ..,] NAME, fields)`.")]
        #[macro_export]
        macro_rules! $span {
            ($d name:literal $d(,)?) => {
                $d crate::__private::span(::core::module_path!(), $d crate::Level::$level, $d name, "", [])
            };
            ($d name:literal, $d($d field:ident = $d(? $d(@ $d debug:tt)*)? $d(% $d(@ $d display:tt)*)? $d value:expr),+ $d(,)?) => {
                match $d crate::__private::enabled(::core::module_path!(), $d crate::Level::$level, $d name) {
                    $d crate::__private::Some(s) => s.span(::core::stringify!($d($d field)*),
                        [$d(&$d($d crate::field::debug $d($d debug)*)? $d($d crate::field::display $d($d display)*)?
                            (&$d value)),+]),
                    _ => $d crate::Span::none(),
                }
            };
            (target: $d target:expr, $d name:literal $d(,)?) => {
                $d crate::__private::span(&$d target, $d crate::Level::$level, $d name, "", [])
            };
            (target: $d target:expr, $d name:literal,
                $d($d field:ident = $d(? $d(@ $d debug:tt)*)? $d(% $d(@ $d display:tt)*)? $d value:expr),+ $d(,)?) => {
                match $d crate::__private::enabled(&$d target, $d crate::Level::$level, $d name) {
                    $d crate::__private::Some(s) => s.span(::core::stringify!($d($d field)*),
                        [$d(&$d($d crate::field::debug $d($d debug)*)? $d($d crate::field::display $d($d display)*)?
                            (&$d value)),+]),
                    _ => $d crate::Span::none(),
                }
            };
            ($d($d args:tt)*) => { $d crate::__kelvo_head!(span [$d crate::Level::$level,] $d($d args)*) };
        }
    )*};
}

level_macros!($
    TRACE trace trace_span,
    DEBUG debug debug_span,
    INFO info info_span,
    WARN warn warn_span,
    ERROR error error_span,
);

/// True when the current subscriber may want something at this level.
///
/// ```
/// if kelvo::level_enabled!(kelvo::Level::TRACE) {
///     // compute an expensive value to record
/// }
/// ```
#[macro_export]
macro_rules! level_enabled {
    (::kelvo::Level::$level:ident) => {
        $crate::Level::$level.__enabled()
    };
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
// The branches are single token trees: a block fragment is read once more
// for nothing, and anything but a block is refused by `if` all the same.
#[macro_export]
macro_rules! if_log_enabled {
    // As `#[instrument]` asks it: the condition is the answer.
    (::kelvo::Level::$level:ident, { true } else { false }) => {
        $crate::Level::$level.__log()
    };
    (::kelvo::Level::$level:ident, $yes:tt else $no:tt) => {
        if $crate::Level::$level.__log() $yes else $no
    };
    ($level:expr, $yes:tt else $no:tt) => {
        if $crate::__private::log_enabled($level) $yes else $no
    };
    ($level:expr, $yes:tt) => {
        if $crate::__private::log_enabled($level) $yes
    };
    ($yes:tt else $no:tt) => {
        if false $yes else $no
    };
    ($yes:tt) => {
        if false $yes
    };
}

/// The wrapper of a `?` or `%` value; `return` and `error`, the fields of
/// `#[instrument]`'s result events, get wrappers whose errors name its options.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_result {
    (debug return $value:expr) => {
        $crate::__private::return_debug(&$value)
    };
    (display return $value:expr) => {
        $crate::__private::return_display(&$value)
    };
    (debug error $value:expr) => {
        $crate::__private::error_debug(&$value)
    };
    (display error $value:expr) => {
        $crate::__private::error_display(&$value)
    };
    (debug $field:ident $value:expr) => {
        $crate::field::debug(&$value)
    };
    (display $field:ident $value:expr) => {
        $crate::field::display(&$value)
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

/// Reads the level and the name (of a span) after the head; a message alone
/// needs no walk through the fields.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_make {
    (span, $target:expr, $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__kelvo_site!(span, $target, $parent, $level, &$name, $crate::__kelvo_fields!([] $($($fields)*)?))
    };
    (event, $target:expr, $parent:expr, $level:expr, $format:literal $($args:tt)*) => {
        $crate::__kelvo_site!(event, $target, $parent, $level,
            [$crate::__private::message(&::core::format_args!($format $($args)*))])
    };
    (event, $target:expr, $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__kelvo_site!(event, $target, $parent, $level, $crate::__kelvo_fields!([] $($($fields)*)?))
    };
}

/// A span or an event with its fields ready; the fields are evaluated only
/// when the current subscriber wants it.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_site {
    (span, $target:expr, $parent:expr, $level:expr, $name:expr, $fields:expr) => {
        match $crate::__private::Site::enabled(&$target, $level, $name) {
            ::core::option::Option::Some(site) => site.new_span($parent, &$fields),
            ::core::option::Option::None => $crate::Span::none(),
        }
    };
    (event, $target:expr, $parent:expr, $level:expr, $fields:expr) => {
        if let ::core::option::Option::Some(site) =
            $crate::__private::Site::enabled(&$target, $level, "event")
        {
            site.emit($parent, &$fields)
        }
    };
}

/// Turns a field list into an array of fields, one entry at a time. A name
/// followed by `=` goes on to `__kelvo_value` with what follows it; a
/// shorthand (`?a.b`, `%a`, `a`) is its own value and is added at once.
/// Dotted names are joined by `concat!`: `user.id` gives `"user.id"`.
#[doc(hidden)]
#[macro_export]
macro_rules! __kelvo_fields {
    ([$($out:tt)*]) => { [$($out)*] };
    ([$($out:tt)*] , $($rest:tt)*) => { $crate::__kelvo_fields!([$($out)*] $($rest)*) };
    // A format string and its arguments are the message; nothing follows them.
    ([$($out:tt)*] $format:literal $($args:tt)*) => {
        [$($out)* $crate::__private::message(&::core::format_args!($format $($args)*))]
    };
    ([$($out:tt)*] { $name:expr } = $($rest:tt)*) => {
        $crate::__kelvo_value!([$($out)*] ($name) $($rest)*)
    };
    ([$($out:tt)*] $first:ident $(. $next:ident)* = $($rest:tt)*) => {
        $crate::__kelvo_value!(
            [$($out)*] (::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($next))*)) $($rest)*
        )
    };
    ([$($out:tt)*] ? $first:ident $(. $next:ident)* $(, $($rest:tt)*)?) => {
        $crate::__kelvo_fields!([$($out)* $crate::field::Field::new(
            &::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($next))*),
            &$crate::field::debug(&$first $(. $next)*),
        ),] $($($rest)*)?)
    };
    ([$($out:tt)*] % $first:ident $(. $next:ident)* $(, $($rest:tt)*)?) => {
        $crate::__kelvo_fields!([$($out)* $crate::field::Field::new(
            &::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($next))*),
            &$crate::field::display(&$first $(. $next)*),
        ),] $($($rest)*)?)
    };
    ([$($out:tt)*] $first:ident $(. $next:ident)* $(, $($rest:tt)*)?) => {
        $crate::__kelvo_fields!([$($out)* $crate::field::Field::new(
            &::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($next))*),
            &$first $(. $next)*,
        ),] $($($rest)*)?)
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

#[cfg(test)]
mod tests {
    use crate::collect::{Collector, EventRecord};
    use crate::{field, Level, Span};

    // What a span was made with, its id aside.
    fn made(c: &Collector, span: &Span) -> (String, String, Level, Option<crate::Id>, String) {
        let r = c
            .spans()
            .into_iter()
            .find(|s| Some(s.id) == span.id())
            .unwrap();
        (r.name, r.target, r.level, r.parent, r.fields.to_string())
    }

    // Each pair: a shape that `span!` makes in one step (`#[instrument]`'s
    // level path is only matched, never written out, so it serves inside this
    // crate too), or one that only looks like it, beside the same span
    // written so that the general path reads it.
    #[test]
    fn generated_span_shapes_record_what_the_general_forms_record() {
        let (c, _guard) = Collector::scoped();
        let outer = span!(Level::INFO, "outer");
        let _entered = outer.enter();
        let (x, v, w) = (3u8, vec![1], "shown");
        let cases: Vec<(Span, Span)> = vec![
            (
                span!(target: module_path!(), ::kelvo::Level::INFO, "plain", x = x, v = ::kelvo::field::debug(&v),),
                span!(Level::INFO, "plain", { "x" } = x, { "v" } = ?v),
            ),
            (
                span!(target: "t", ::kelvo::Level::WARN, "none",),
                span!(target: "t", Level::WARN, "none"),
            ),
            (
                span!(target: "t", ::kelvo::Level::DEBUG, "raw", r#type = x, self = w),
                span!(target: "t", Level::DEBUG, "raw", { "type" } = x, { "self" } = w),
            ),
            (
                span!(target: "t", ::kelvo::Level::INFO, "exprs", n = x * 2, s = *w, e = field::Empty),
                span!(target: "t", Level::INFO, "exprs", { "n" } = x * 2, { "s" } = *w, { "e" } = field::Empty),
            ),
            (
                span!(target: "t", parent: None, ::kelvo::Level::INFO, "root", x = x),
                span!(target: "t", parent: None, Level::INFO, "root", { "x" } = x),
            ),
            (
                span!(target: "t", parent: &outer, ::kelvo::Level::ERROR, "child",),
                span!(target: "t", parent: &outer, Level::ERROR, "child"),
            ),
            // Any level, target or name, and near misses that go the general way.
            (
                span!(target: &String::from("t"), Level::INFO, &format!("n{}", 1), x = x, s = *w),
                span!(target: "t", Level::INFO, "n1", { "x" } = x, { "s" } = *w),
            ),
            (
                span!(target: "t", Level::INFO, "mixed", x = x, ?v, a.b = 1),
                span!(target: "t", Level::INFO, "mixed", { "x" } = x, { "v" } = ?v, { "a.b" } = 1),
            ),
            (
                span!(target: "t", parent: None, Level::INFO, "sigil", x = %x,, v = ?v),
                span!(target: "t", parent: None, Level::INFO, "sigil", { "x" } = %x, { "v" } = ?v),
            ),
        ];
        for (fast, general) in &cases {
            assert_eq!(made(&c, fast), made(&c, general));
        }
        assert_eq!(made(&c, &cases[0].0).4, "x=3 v=[1]");
        assert_eq!(made(&c, &cases[0].0).1, module_path!());
        assert_eq!(made(&c, &cases[2].0).4, "type=3 self=\"shown\"");
        assert_eq!(made(&c, &cases[4].0).3, None);
        assert_eq!(made(&c, &cases[5].0).3, outer.id());
    }

    #[test]
    fn generated_event_shapes_record_what_the_general_forms_record() {
        let (c, _guard) = Collector::scoped();
        let parent = span!(Level::INFO, "parent");
        let (x, e) = (Some(4), "bad");
        event!(target: module_path!(), ::kelvo::Level::DEBUG, return = ?x);
        event!(Level::DEBUG, { "return" } = ?x);
        event!(target: "t", ::kelvo::Level::ERROR, error = %e);
        event!(target: "t", Level::ERROR, { "error" } = %e);
        event!(target: "t", ::kelvo::Level::WARN, return = %e);
        event!(target: "t", Level::WARN, { "return" } = %e);
        event!(target: "t", ::kelvo::Level::TRACE, error = ?e);
        event!(target: "t", Level::TRACE, { "error" } = ?e);
        // Near misses: any level, a parent, a second field, a message.
        event!(target: "t", Level::DEBUG, return = ?x);
        event!(target: "t", Level::DEBUG, { "return" } = ?x);
        event!(target: "t", parent: &parent, Level::ERROR, error = %e);
        event!(target: "t", parent: &parent, Level::ERROR, { "error" } = %e);
        event!(target: "t", Level::WARN, error = ?e, x = 1);
        event!(target: "t", Level::WARN, { "error" } = ?e, { "x" } = 1);
        event!(target: "t", Level::INFO, error = %e, "at {}", 1);
        event!(target: "t", Level::INFO, { "error" } = %e, "at {}", 1);
        let events: Vec<EventRecord> = c.events();
        assert_eq!(events.len(), 16);
        for pair in events.chunks(2) {
            assert_eq!(pair[0], pair[1]);
        }
        assert_eq!(events[1].fields.to_string(), "return=Some(4)");
        assert_eq!(events[0].target, module_path!());
        assert_eq!(events[6].level, Level::TRACE);
        assert_eq!(events[10].parent, parent.id());
        assert_eq!(events[14].fields.to_string(), "error=bad message=at 1");
    }

    // The level-named macros' one-step shapes beside `event!` and `span!`
    // written so that the general path reads them.
    #[test]
    fn level_macro_shapes_record_what_the_general_forms_record() {
        let (c, _guard) = Collector::scoped();
        let (x, v, w) = (7u32, vec![1], "shown");
        info!("alone");
        event!(Level::INFO, "alone");
        warn!("with {} and {:?}", x, v,);
        event!(Level::WARN, "with {} and {:?}", x, v,);
        debug!(target: "t", "at {}", x);
        event!(target: "t", Level::DEBUG, "at {}", x);
        info!(a = 1, b = ?v, c = %w, "message {}", x);
        event!(Level::INFO, { "a" } = 1, { "b" } = ?v, { "c" } = %w, "message {}", x);
        error!(target: "t", flag = true, neg = -1, r#type = x + 1, s = *w, d = ?v.len() * 2);
        event!(target: "t", Level::ERROR, { "flag" } = true, { "neg" } = -1, { "type" } = x + 1,
            { "s" } = *w, { "d" } = ?v.len() * 2);
        trace!(target: "t", only = %x, "then {}", w);
        event!(target: "t", Level::TRACE, { "only" } = %x, "then {}", w);
        // Near misses: a trailing comma after fields, a shorthand, a dotted name.
        info!(a = 1,);
        event!(Level::INFO, { "a" } = 1);
        info!(a = 1, ?v, w.len = 2);
        event!(Level::INFO, { "a" } = 1, { "v" } = ?v, { "w.len" } = 2);
        let events: Vec<EventRecord> = c.events();
        assert_eq!(events.len(), 16);
        for pair in events.chunks(2) {
            assert_eq!(pair[0], pair[1]);
        }
        assert_eq!(events[4].target, "t");
        assert_eq!(
            events[6].fields.to_string(),
            "a=1 b=[1] c=shown message=message 7"
        );
        assert_eq!(
            events[8].fields.to_string(),
            "flag=true neg=-1 type=8 s=\"shown\" d=2"
        );

        let cases: Vec<(Span, Span)> = vec![
            (info_span!("s"), span!(Level::INFO, "s")),
            (debug_span!("s",), span!(Level::DEBUG, "s")),
            (
                warn_span!("s", a = 1, b = ?v, c = %w),
                span!(Level::WARN, "s", { "a" } = 1, { "b" } = ?v, { "c" } = %w),
            ),
            (
                error_span!(target: "t", "s"),
                span!(target: "t", Level::ERROR, "s"),
            ),
            (
                trace_span!(target: "t", "s", n = x * 2, s = *w,),
                span!(target: "t", Level::TRACE, "s", { "n" } = x * 2, { "s" } = *w),
            ),
            (
                info_span!("s", a = 1, %w),
                span!(Level::INFO, "s", { "a" } = 1, { "w" } = %w),
            ),
        ];
        for (fast, general) in &cases {
            assert_eq!(made(&c, fast), made(&c, general));
        }
        assert_eq!(made(&c, &cases[2].0).4, "a=1 b=[1] c=shown");
    }

    // With no second backend every form takes its else branch, or none; the
    // level is still read, so a level of the wrong type does not compile.
    #[test]
    fn if_log_enabled_forms_take_the_else_branch() {
        let level = Level::WARN;
        let mut ran = Vec::new();
        let answers = [
            if_log_enabled!(::kelvo::Level::INFO, { true } else { false }),
            if_log_enabled!(::kelvo::Level::DEBUG, { ran.push("yes"); true } else { ran.push("no"); false }),
            if_log_enabled!(level, { true } else { false }),
            if_log_enabled!({ true } else { false }),
        ];
        if_log_enabled!(Level::ERROR, { ran.push("yes") });
        if_log_enabled!({ ran.push("yes") });
        assert_eq!(answers, [false; 4]);
        assert_eq!(ran, ["no"]);
    }
}
