//! Field values of spans and events, and how a value asks to be recorded.
//!
//! A field is written `name = value` in [`span!`](crate::span!) and
//! [`event!`](crate::event!). Plain values (numbers, booleans, strings) are
//! recorded as they are; anything else is recorded through its `Debug`
//! (`name = ?value`, or [`debug`]) or `Display` (`name = %value`, or
//! [`display`]) formatting. [`Empty`] declares a field that gets its value
//! later, through [`Span::record`](crate::Span::record).
//!
//! A [`Field`] borrows its value ([`ValueRef`]): nothing is copied or
//! formatted at the call site, and a subscriber that writes the record
//! formats the value straight into it. One that keeps it makes a
//! [`FieldValue`]. A `Debug` or `Display` implementation that fails is
//! recorded as [`FORMAT_ERROR`], never a panic.

use std::borrow::Cow;
use std::fmt;
use std::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroIsize, NonZeroU128,
    NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU8, NonZeroUsize, Wrapping,
};

use crate::interned::Text;

/// A value as a subscriber keeps it: what a borrowed [`ValueRef`] becomes
/// through [`ValueRef::to_owned`]. `Debug` and `Display` values are
/// formatted then, once.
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
        self.as_ref().fmt(f)
    }
}

impl FieldValue {
    /// The value, borrowed.
    pub fn as_ref(&self) -> ValueRef<'_> {
        match self {
            FieldValue::Bool(v) => ValueRef::Bool(*v),
            FieldValue::Int(v) => ValueRef::Int(*v),
            FieldValue::Uint(v) => ValueRef::Uint(*v),
            FieldValue::Float(v) => ValueRef::Float(*v),
            FieldValue::Str(v) => ValueRef::Str(v),
            FieldValue::Debug(v) => ValueRef::Formatted(v),
            FieldValue::Display(v) => ValueRef::Formatted(v),
            FieldValue::Empty => ValueRef::Empty,
        }
    }
}

/// A field value as the call site has it, borrowed: nothing is copied or
/// formatted until a subscriber writes or keeps it.
#[derive(Clone, Copy)]
pub enum ValueRef<'a> {
    /// A boolean.
    Bool(bool),
    /// Any signed integer.
    Int(i128),
    /// Any unsigned integer.
    Uint(u128),
    /// A floating-point number.
    Float(f64),
    /// A string, recorded as it is.
    Str(&'a str),
    /// A value recorded through its `Debug` formatting.
    Debug(&'a dyn fmt::Debug),
    /// A value recorded through its `Display` formatting.
    Display(&'a dyn fmt::Display),
    /// The text of a value formatted earlier, written as it is.
    Formatted(&'a str),
    /// A declared field without a value yet.
    Empty,
}

/// What a value whose `Debug` or `Display` implementation failed is recorded as.
pub const FORMAT_ERROR: &str = "<formatting error>";

/// Appends `what` to `text`; when a formatting implementation fails, what
/// it wrote is replaced by [`FORMAT_ERROR`], so that a broken `Debug` shows
/// instead of panicking.
pub(crate) fn append(text: &mut String, what: fmt::Arguments<'_>) {
    use fmt::Write as _;
    let start = text.len();
    if text.write_fmt(what).is_err() {
        text.truncate(start);
        text.push_str(FORMAT_ERROR);
    }
}

impl<'a> ValueRef<'a> {
    /// The value to keep: formatted values are formatted now.
    pub fn to_owned(self) -> FieldValue {
        let format = |what: fmt::Arguments<'_>| {
            let mut text = String::new();
            append(&mut text, what);
            text
        };
        match self {
            ValueRef::Bool(v) => FieldValue::Bool(v),
            ValueRef::Int(v) => FieldValue::Int(v),
            ValueRef::Uint(v) => FieldValue::Uint(v),
            ValueRef::Float(v) => FieldValue::Float(v),
            ValueRef::Str(v) => FieldValue::Str(v.to_string()),
            ValueRef::Debug(v) => FieldValue::Debug(format(format_args!("{:?}", v))),
            ValueRef::Display(v) => FieldValue::Display(format(format_args!("{}", v))),
            ValueRef::Formatted(v) => FieldValue::Display(v.to_string()),
            ValueRef::Empty => FieldValue::Empty,
        }
    }

    /// Whether it is a declared field without a value.
    pub fn is_empty(self) -> bool {
        matches!(self, ValueRef::Empty)
    }
}

impl fmt::Display for ValueRef<'_> {
    /// As [`FieldValue`]'s `Display`. A failing `Debug` or `Display` of the
    /// value fails this too; [`ValueRef::to_owned`] shows it as a marker.
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            ValueRef::Bool(v) => write!(f, "{}", v),
            ValueRef::Int(v) => write_int(f, v),
            ValueRef::Uint(v) => write_uint(f, v),
            ValueRef::Float(v) => write!(f, "{:?}", v),
            ValueRef::Str(v) => write!(f, "{:?}", v),
            ValueRef::Debug(v) => write!(f, "{:?}", v),
            ValueRef::Display(v) => write!(f, "{}", v),
            ValueRef::Formatted(v) => f.write_str(v),
            ValueRef::Empty => f.write_str("<empty>"),
        }
    }
}

/// Writes `v`, through 64 bits where it fits, which formats faster.
pub(crate) fn write_int(out: &mut impl fmt::Write, v: i128) -> fmt::Result {
    match i64::try_from(v) {
        Ok(v) => write!(out, "{}", v),
        Err(_) => write!(out, "{}", v),
    }
}

/// Writes `v`, as [`write_int`].
pub(crate) fn write_uint(out: &mut impl fmt::Write, v: u128) -> fmt::Result {
    match u64::try_from(v) {
        Ok(v) => write!(out, "{}", v),
        Err(_) => write!(out, "{}", v),
    }
}

impl fmt::Debug for ValueRef<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut text = String::new();
        append(&mut text, format_args!("{}", self));
        f.write_str(&text)
    }
}

/// A type that can be the value of a field.
pub trait Value {
    /// The value, borrowed.
    fn as_value(&self) -> ValueRef<'_>;

    /// The value as a subscriber keeps it.
    fn to_value(&self) -> FieldValue {
        self.as_value().to_owned()
    }
}

// Every integer widens losslessly into the 128-bit variants.
macro_rules! value_as {
    ($variant:ident, $wide:ty, |$v:ident| $read:expr => $($t:ty),*) => {
        $(impl Value for $t {
            fn as_value(&self) -> ValueRef<'_> {
                let $v = self;
                ValueRef::$variant($read as $wide)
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
    fn as_value(&self) -> ValueRef<'_> {
        ValueRef::Bool(*self)
    }
}

impl Value for str {
    fn as_value(&self) -> ValueRef<'_> {
        ValueRef::Str(self)
    }
}

impl Value for String {
    fn as_value(&self) -> ValueRef<'_> {
        ValueRef::Str(self)
    }
}

impl<T: Value> Value for Wrapping<T> {
    fn as_value(&self) -> ValueRef<'_> {
        self.0.as_value()
    }
}

impl<T: Value + ?Sized> Value for &T {
    fn as_value(&self) -> ValueRef<'_> {
        (**self).as_value()
    }
}

impl<T: Value + ?Sized> Value for &mut T {
    fn as_value(&self) -> ValueRef<'_> {
        (**self).as_value()
    }
}

impl Value for fmt::Arguments<'_> {
    fn as_value(&self) -> ValueRef<'_> {
        match self.as_str() {
            // A message without arguments is its text.
            Some(text) => ValueRef::Formatted(text),
            None => ValueRef::Display(self),
        }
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
    fn as_value(&self) -> ValueRef<'_> {
        ValueRef::Debug(self)
    }
}

impl<T> Value for DisplayValue<T> {
    fn as_value(&self) -> ValueRef<'_> {
        ValueRef::Display(self)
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
    fn as_value(&self) -> ValueRef<'_> {
        ValueRef::Empty
    }
}

/// One named field of a span or an event, its value borrowed.
#[derive(Clone, Debug)]
pub struct Field<'a> {
    /// The name as written, dotted segments included (`user.id`), without
    /// the `r#` of raw identifiers.
    pub name: Cow<'a, str>,
    /// The value, as the call site has it.
    pub value: ValueRef<'a>,
}

impl<'a> Field<'a> {
    /// A field named `name`; the `r#` that starts a raw identifier, in front
    /// of the name or of a dotted segment of it, is dropped.
    #[inline]
    pub fn new<V: Value + ?Sized>(name: &'a str, value: &'a V) -> Self {
        // Almost no name holds a `#`: a scan of its few bytes, inline, tells.
        let name = match name.bytes().any(|b| b == b'#') {
            true => unraw(name),
            false => Cow::Borrowed(name),
        };
        Field {
            name,
            value: value.as_value(),
        }
    }
}

fn unraw(name: &str) -> Cow<'_, str> {
    let raw = |segment: &str| segment.starts_with("r#");
    if !name.split('.').any(raw) {
        return Cow::Borrowed(name);
    }
    let segments: Vec<&str> = name
        .split('.')
        .map(|segment| segment.strip_prefix("r#").unwrap_or(segment))
        .collect();
    Cow::Owned(segments.join("."))
}

/// Fields as a subscriber keeps them, in the order they were first given;
/// a value recorded later replaces the one of the same name.
#[derive(Clone, Debug, Default, PartialEq)]
pub struct FieldList {
    // The first field is kept inline: a span with one field allocates no list.
    first: Option<Entry>,
    rest: Vec<Entry>,
}

type Entry = (Text, FieldValue);

impl FieldList {
    /// The fields given, kept.
    pub fn from_fields(fields: &[Field<'_>]) -> Self {
        let mut list = FieldList::default();
        list.set_all(fields);
        list
    }

    /// Sets each field, replacing the value of one already there.
    pub fn set_all(&mut self, fields: &[Field<'_>]) {
        self.set_all_named(fields, |name| Text::from(name));
    }

    /// As [`set_all`](FieldList::set_all), a new name kept as `name` makes it:
    /// a subscriber that has the name already shares it.
    pub(crate) fn set_all_named(
        &mut self,
        fields: &[Field<'_>],
        mut name: impl FnMut(&str) -> Text,
    ) {
        for field in fields {
            let value = field.value.to_owned();
            match self.value_mut(&field.name) {
                Some(kept) => *kept = value,
                None => self.push((name(&field.name), value)),
            }
        }
    }

    /// Sets the fields of `other`, replacing the values of those already here.
    pub(crate) fn merge(&mut self, other: FieldList) {
        for (name, value) in other.first.into_iter().chain(other.rest) {
            match self.value_mut(&name) {
                Some(kept) => *kept = value,
                None => self.push((name, value)),
            }
        }
    }

    fn value_mut(&mut self, name: &str) -> Option<&mut FieldValue> {
        let mut kept = self.first.iter_mut().chain(&mut self.rest);
        kept.find(|(kept, _)| **kept == *name)
            .map(|(_, value)| value)
    }

    fn push(&mut self, entry: Entry) {
        match self.first {
            None => self.first = Some(entry),
            Some(_) => self.rest.push(entry),
        }
    }

    fn entries(&self) -> impl Iterator<Item = &Entry> {
        self.first.iter().chain(&self.rest)
    }

    /// The value of the field `name`.
    pub fn get(&self, name: &str) -> Option<&FieldValue> {
        self.entries().find(|(n, _)| **n == *name).map(|(_, v)| v)
    }

    /// The names, in order.
    pub fn names(&self) -> Vec<&str> {
        self.entries().map(|(n, _)| &**n).collect()
    }

    /// The fields as `(name, value)`, in order.
    pub fn iter(&self) -> impl Iterator<Item = (&str, &FieldValue)> {
        self.entries().map(|(n, v)| (&**n, v))
    }

    /// Whether there are none.
    pub fn is_empty(&self) -> bool {
        self.first.is_none()
    }

    /// The fields, borrowed, for a subscriber's formats. A span's few
    /// fields need no allocation.
    pub(crate) fn with_borrowed<T>(&self, f: impl FnOnce(&[Field<'_>]) -> T) -> T {
        const INLINE: usize = 8;
        fn field((name, value): &Entry) -> Field<'_> {
            Field {
                name: Cow::Borrowed(name),
                value: value.as_ref(),
            }
        }
        let len = self.first.iter().count() + self.rest.len();
        // Most spans have one field or none: no array of them is filled.
        match (&self.first, len) {
            (None, _) => return f(&[]),
            (Some(first), 1) => return f(&[field(first)]),
            _ => {}
        }
        if len <= INLINE {
            let mut entries = self.entries();
            let fields: [Field<'_>; INLINE] = std::array::from_fn(|_| match entries.next() {
                Some(kept) => field(kept),
                None => Field {
                    name: Cow::Borrowed(""),
                    value: ValueRef::Empty,
                },
            });
            f(&fields[..len])
        } else {
            let fields: Vec<Field<'_>> = self.entries().map(field).collect();
            f(&fields)
        }
    }
}

impl fmt::Display for FieldList {
    /// `name=value` pairs separated by spaces.
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        for (i, (name, value)) in self.entries().enumerate() {
            let sep = if i == 0 { "" } else { " " };
            write!(f, "{}{}={}", sep, name, value)?;
        }
        Ok(())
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
