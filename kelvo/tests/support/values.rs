//! Short constructors for the field values that tests expect.

use kelvo::collect::SpanRecord;
use kelvo::FieldValue;

pub fn debug(text: &str) -> FieldValue {
    FieldValue::Debug(text.to_string())
}

pub fn display(text: &str) -> FieldValue {
    FieldValue::Display(text.to_string())
}

pub fn text(text: &str) -> FieldValue {
    FieldValue::Str(text.to_string())
}

/// The names and values of a span's fields, in order.
pub fn fields(span: &SpanRecord) -> Vec<(String, FieldValue)> {
    span.fields
        .iter()
        .map(|(n, v)| (n.to_string(), v.clone()))
        .collect()
}
