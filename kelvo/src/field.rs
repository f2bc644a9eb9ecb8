//! Field values of spans and events, and how a value asks to be recorded.
//!
//! A field is written `name = value` in [`span!`](crate::span!) and
//! [`event!`](crate::event!). Plain values (numbers, booleans, strings) are
//! recorded as they are; anything else is recorded through its `Debug`
//! (`name = ?value`, or [`debug`]) or `Display` (`name = %value`, or
//! [`display`]) formatting. [`Empty`] declares a field that gets its value
//! later, through [`Span::record`](crate::Span::record).

use std::borrow::Cow;
use std::fmt;
use std::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroIsize, NonZeroU128,
    NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU8, NonZeroUsize, Wrapping,
};

/// A recorded value, as subscribers receive it. Formatting happens when the
/// field is recorded, so a subscriber may keep the value as long as it likes.
#[derive(Clone, Debug, PartialEq)]
pub enum FieldValue {
    /// A boolean.
    Bool(bool),
    /// Any signed integer.
    Int(i128),
    /// Any unsigned integer.
    Uint(u128),
    /// A floating-point number.
    Float(f64),
    /// A string, recorded as it is.
    Str(String),
    /// The value's `Debug` formatting.
    Debug(String),
    /// The value's `Display` formatting.
    Display(String),
    /// A declared field without a value yet.
    Empty,
}

impl fmt::Display for FieldValue {
    /// The value as a reader sees it: strings quoted, formatted values as
    /// they were formatted, an empty field as `<empty>`.
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            FieldValue::Bool(v) => write!(f, "{}", v),
            FieldValue::Int(v) => write!(f, "{}", v),
            FieldValue::Uint(v) => write!(f, "{}", v),
            FieldValue::Float(v) => write!(f, "{:?}", v),
            FieldValue::Str(v) => write!(f, "{:?}", v),
            FieldValue::Debug(v) | FieldValue::Display(v) => f.write_str(v),
            FieldValue::Empty => f.write_str("<empty>"),
        }
    }
}

/// A type that can be the value of a field.
pub trait Value {
    /// The value as it is recorded.
    fn to_value(&self) -> FieldValue;
}

// Every integer widens losslessly into the 128-bit variants.
macro_rules! value_as {
    ($variant:ident, $wide:ty, |$v:ident| $read:expr => $($t:ty),*) => {
        $(impl Value for $t {
            fn to_value(&self) -> FieldValue {
                let $v = self;
                FieldValue::$variant($read as $wide)
            }
        })*
    };
}
value_as!(Int, i128, |v| *v => i8, i16, i32, i64, i128, isize);
value_as!(Uint, u128, |v| *v => u8, u16, u32, u64, u128, usize);
value_as!(Float, f64, |v| *v => f32, f64);
value_as!(Int, i128, |v| v.get() =>
    NonZeroI8, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI128, NonZeroIsize);
value_as!(Uint, u128, |v| v.get() =>
    NonZeroU8, NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU128, NonZeroUsize);

impl Value for bool {
    fn to_value(&self) -> FieldValue {
        FieldValue::Bool(*self)
    }
}

impl Value for str {
    fn to_value(&self) -> FieldValue {
        FieldValue::Str(self.to_string())
    }
}

impl Value for String {
    fn to_value(&self) -> FieldValue {
        FieldValue::Str(self.clone())
    }
}

impl<T: Value> Value for Wrapping<T> {
    fn to_value(&self) -> FieldValue {
        self.0.to_value()
    }
}

impl<T: Value + ?Sized> Value for &T {
    fn to_value(&self) -> FieldValue {
        (**self).to_value()
    }
}

impl<T: Value + ?Sized> Value for &mut T {
    fn to_value(&self) -> FieldValue {
        (**self).to_value()
    }
}

impl Value for fmt::Arguments<'_> {
    fn to_value(&self) -> FieldValue {
        FieldValue::Display(self.to_string())
    }
}

// The wrappers keep the formatting function beside the value: their impls
// then need no bound, and a type that lacks the trait gets one error, from
// the function that makes the wrapper.
type Format<T> = fn(&T, &mut fmt::Formatter<'_>) -> fmt::Result;

/// Records the wrapped value through its `Debug` formatting; made by [`debug`].
#[derive(Clone, Copy)]
pub struct DebugValue<T>(T, Format<T>);

/// Records the wrapped value through its `Display` formatting; made by [`display`].
#[derive(Clone, Copy)]
pub struct DisplayValue<T>(T, Format<T>);

/// Declares a trait that stands for `fmt::$Std` in a recording wrapper's
/// bound, so that the compiler's error when it is missing says what to do.
macro_rules! recordable {
    ($(#[$doc:meta])* $name:ident: $std:ident, $message:tt, $label:tt) => {
        $(#[$doc])*
        #[cfg_attr(
            kelvo_diagnostic_attr,
            diagnostic::on_unimplemented(message = $message, label = $label)
        )]
        pub trait $name: fmt::$std {}

        impl<T: fmt::$std + ?Sized> $name for T {}
    };
}
pub(crate) use recordable;

recordable!(
    /// A type that can be recorded through its `Debug` formatting: every
    /// `Debug` type.
    RecordDebug: Debug,
    "`{Self}` is not `Debug`, so it cannot be recorded: `skip(...)` the argument in \
     `#[instrument]`, or implement `Debug` for it",
    "recorded with `Debug` here"
);

recordable!(
    /// A type that can be recorded through its `Display` formatting: every
    /// `Display` type.
    RecordDisplay: Display,
    "`{Self}` is not `Display`, so it cannot be recorded: record it with `Debug` \
     (`?value`), or implement `Display` for it",
    "recorded with `Display` here"
);

/// Records `value` through its `Debug` formatting (`name = ?value`).
pub fn debug<T: RecordDebug>(value: T) -> DebugValue<T> {
    DebugValue(value, <T as fmt::Debug>::fmt)
}

/// Records `value` through its `Display` formatting (`name = %value`).
pub fn display<T: RecordDisplay>(value: T) -> DisplayValue<T> {
    DisplayValue(value, <T as fmt::Display>::fmt)
}

impl<T> Value for DebugValue<T> {
    fn to_value(&self) -> FieldValue {
        FieldValue::Debug(format!("{:?}", self))
    }
}

impl<T> Value for DisplayValue<T> {
    fn to_value(&self) -> FieldValue {
        FieldValue::Display(self.to_string())
    }
}

impl<T> fmt::Debug for DebugValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (self.1)(&self.0, f)
    }
}

impl<T> fmt::Display for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (self.1)(&self.0, f)
    }
}

/// The value of a field that is declared now and recorded later.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Empty;

impl Value for Empty {
    fn to_value(&self) -> FieldValue {
        FieldValue::Empty
    }
}

/// One named field of a span or an event.
#[derive(Clone, Debug, PartialEq)]
pub struct Field<'a> {
    /// The name as written, dotted segments included (`user.id`), without
    /// the `r#` of raw identifiers.
    pub name: Cow<'a, str>,
    /// The recorded value.
    pub value: FieldValue,
}

impl<'a> Field<'a> {
    /// A field named `name`; the `r#` that starts a raw identifier, in front
    /// of the name or of a dotted segment of it, is dropped.
    pub fn new<V: Value + ?Sized>(name: &'a str, value: &V) -> Self {
        let raw = |segment: &str| segment.starts_with("r#");
        let name = if name.split('.').any(raw) {
            let segments: Vec<&str> = name
                .split('.')
                .map(|segment| segment.strip_prefix("r#").unwrap_or(segment))
                .collect();
            Cow::Owned(segments.join("."))
        } else {
            Cow::Borrowed(name)
        };
        Field {
            name,
            value: value.to_value(),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn every_plain_value_type_records_its_value() {
        let cases: Vec<(FieldValue, FieldValue)> = vec![
            (true.to_value(), FieldValue::Bool(true)),
            ((-3i8).to_value(), FieldValue::Int(-3)),
            (i128::MIN.to_value(), FieldValue::Int(i128::MIN)),
            ((-7isize).to_value(), FieldValue::Int(-7)),
            (u64::MAX.to_value(), FieldValue::Uint(u64::MAX as u128)),
            (42usize.to_value(), FieldValue::Uint(42)),
            (NonZeroU16::new(9).unwrap().to_value(), FieldValue::Uint(9)),
            (NonZeroI64::new(-9).unwrap().to_value(), FieldValue::Int(-9)),
            (Wrapping(5u8).to_value(), FieldValue::Uint(5)),
            (1.5f32.to_value(), FieldValue::Float(1.5)),
            ("hi".to_value(), FieldValue::Str("hi".into())),
            (String::from("s").to_value(), FieldValue::Str("s".into())),
            ((&&"deep").to_value(), FieldValue::Str("deep".into())),
            (<&mut u32 as Value>::to_value(&&mut 4), FieldValue::Uint(4)),
            (Empty.to_value(), FieldValue::Empty),
            (
                format_args!("{}-{}", 1, 2).to_value(),
                FieldValue::Display("1-2".into()),
            ),
        ];
        for (got, want) in cases {
            assert_eq!(got, want);
        }
    }

    #[test]
    fn wrappers_choose_the_formatting() {
        let text = "a\"b";
        assert_eq!(
            debug(text).to_value(),
            FieldValue::Debug("\"a\\\"b\"".into())
        );
        assert_eq!(display(text).to_value(), FieldValue::Display("a\"b".into()));
        assert_eq!(
            debug(&vec![1, 2]).to_value(),
            FieldValue::Debug("[1, 2]".into())
        );
    }

    #[test]
    fn names_lose_raw_prefixes_only() {
        let cases = [
            ("r#type", "type"),
            ("r#self.r#type.id", "self.type.id"),
            ("user.r#type", "user.type"),
            // Not the start of a raw identifier: kept.
            ("error#1", "error#1"),
            ("for#r#x", "for#r#x"),
            ("a.br#c", "a.br#c"),
            ("r#", ""),
        ];
        for (name, want) in cases {
            assert_eq!(Field::new(name, &1u8).name, want, "{:?}", name);
        }
        assert!(matches!(
            Field::new("user.id", &1u8).name,
            Cow::Borrowed("user.id")
        ));
    }

    #[test]
    fn rendering_for_readers() {
        let cases = [
            (FieldValue::Str("x y".into()), "\"x y\""),
            (FieldValue::Debug("Some(1)".into()), "Some(1)"),
            (FieldValue::Display("boom".into()), "boom"),
            (FieldValue::Float(2.0), "2.0"),
            (FieldValue::Empty, "<empty>"),
        ];
        for (value, want) in cases {
            assert_eq!(value.to_string(), want);
        }
    }
}
