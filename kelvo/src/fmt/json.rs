//! JSON lines: one object per event and per span close, for programs.
//!
//! ```text
//! {"time":0.000412,"level":"INFO","thread":"main","target":"demo","spans":["desk","handle_order"],"kind":"event","fields":{"message":"booked","total":360}}
//! {"time":0.000431,"level":"INFO","thread":"main","target":"demo","spans":["desk","handle_order"],"kind":"close","open":0.000097,"busy":0.000035,"fields":{"order.id":1,"customer":"ann"}}
//! ```
//!
//! Times are in seconds. Numbers and booleans are JSON numbers and
//! booleans, every other value a string, an empty field `null`.
//!
//! ```
//! use kelvo::fmt::JsonLines;
//!
//! kelvo::subscriber::with_default(JsonLines::stdout(), || kelvo::warn!(left = 1, "low"));
//! ```

use std::fmt::{self, Write as _};

use super::find_special;
use super::lines::{Format, Kind, Lines, Record};
use super::text::push_seconds;
use crate::field::{append, write_int, write_uint, Field, ValueRef};
use crate::level::Level;
use crate::writer::Output;

/// The JSON lines format; see the [module](self).
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct Json;

/// Lines for programs: [`Lines`] with the [`Json`] format.
pub type JsonLines = Lines<Json>;

impl Format for Json {
    // The constant parts of a record are written in as few pieces as they
    // can be: each append costs about what a short field does.
    fn write(&self, record: &Record<'_>, text: &mut String) {
        text.push_str("{\"time\":");
        push_seconds(text, record.time, 0);
        text.push_str(match record.level {
            Level::ERROR => ",\"level\":\"ERROR\",\"thread\":\"",
            Level::WARN => ",\"level\":\"WARN\",\"thread\":\"",
            Level::INFO => ",\"level\":\"INFO\",\"thread\":\"",
            Level::DEBUG => ",\"level\":\"DEBUG\",\"thread\":\"",
            _ => ",\"level\":\"TRACE\",\"thread\":\"",
        });
        push_escaped(text, record.thread);
        text.push_str("\",\"target\":\"");
        push_escaped(text, record.target);
        text.push_str("\",\"spans\":[");
        for (i, span) in record.spans.iter().enumerate() {
            if i > 0 {
                text.push(',');
            }
            string(text, span);
        }
        match record.kind {
            Kind::Event => text.push_str("],\"kind\":\"event\",\"fields\":"),
            Kind::Close { open, busy } => {
                text.push_str("],\"kind\":\"close\",\"open\":");
                push_seconds(text, open, 0);
                text.push_str(",\"busy\":");
                push_seconds(text, busy, 0);
                text.push_str(",\"fields\":");
            }
        }
        fields(text, record.fields);
        text.push_str("}\n");
    }
}

impl Lines<Json> {
    /// Writes to standard output.
    ///
    /// ```
    /// let lines = kelvo::fmt::JsonLines::stdout();
    /// ```
    pub fn stdout() -> Self {
        Self::to_output(Output::stdout())
    }

    /// Writes to standard error.
    ///
    /// ```
    /// let lines = kelvo::fmt::JsonLines::stderr();
    /// ```
    pub fn stderr() -> Self {
        Self::to_output(Output::stderr())
    }

    /// Writes to `out`.
    ///
    /// ```
    /// use kelvo::{fmt::JsonLines, writer::Output};
    /// let lines = JsonLines::to_output(Output::new(Vec::new()));
    /// ```
    pub fn to_output(out: Output) -> Self {
        Lines::new(Json, out)
    }
}

/// Where the first byte that JSON escapes is.
#[inline]
fn find_escape(bytes: &[u8]) -> Option<usize> {
    find_special(bytes, b"\"\\\x7f")
}

/// Appends `s` as the inside of a JSON string: quotes, backslashes and
/// control characters escaped.
#[inline]
fn push_escaped(out: &mut String, s: &str) {
    // Most text needs no escape: it goes in one copy, inline.
    match find_escape(s.as_bytes()) {
        None => out.push_str(s),
        Some(_) => push_escaped_slowly(out, s),
    }
}

#[inline(never)]
fn push_escaped_slowly(out: &mut String, s: &str) {
    for c in s.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            '\n' => out.push_str("\\n"),
            '\r' => out.push_str("\\r"),
            '\t' => out.push_str("\\t"),
            c if (c as u32) < 0x20 || c == '\u{7f}' => {
                let _ = write!(out, "\\u{:04x}", c as u32);
            }
            c => out.push(c),
        }
    }
}

/// Appends `s` as a JSON string.
pub(crate) fn string(out: &mut String, s: &str) {
    out.push('"');
    push_escaped(out, s);
    out.push('"');
}

/// Appends a formatted value as a JSON string; a failing `Debug` or
/// `Display` as the marker of a formatting error. The value is formatted
/// straight into `out`, and written again escaped only when it needs it.
pub(crate) fn formatted(out: &mut String, what: fmt::Arguments<'_>) {
    out.push('"');
    let start = out.len();
    append(out, what);
    if let Some(at) = find_escape(&out.as_bytes()[start..]) {
        let tail = out.split_off(start + at);
        push_escaped(out, &tail);
    }
    out.push('"');
}

/// Appends `fields` as a JSON object of their values.
pub(crate) fn fields(out: &mut String, fields: &[Field<'_>]) {
    out.push('{');
    for (i, field) in fields.iter().enumerate() {
        if i > 0 {
            out.push(',');
        }
        string(out, &field.name);
        out.push(':');
        value(out, field.value);
    }
    out.push('}');
}

fn value(out: &mut String, value: ValueRef<'_>) {
    let _ = match value {
        ValueRef::Bool(v) => write!(out, "{}", v),
        ValueRef::Int(v) => write_int(out, v),
        ValueRef::Uint(v) => write_uint(out, v),
        // JSON has no NaN or infinity: those become strings.
        ValueRef::Float(v) if v.is_finite() => write!(out, "{:?}", v),
        ValueRef::Float(v) => {
            formatted(out, format_args!("{}", v));
            Ok(())
        }
        ValueRef::Str(v) | ValueRef::Formatted(v) => {
            string(out, v);
            Ok(())
        }
        ValueRef::Debug(v) => {
            formatted(out, format_args!("{:?}", v));
            Ok(())
        }
        ValueRef::Display(v) => {
            formatted(out, format_args!("{}", v));
            Ok(())
        }
        ValueRef::Empty => {
            out.push_str("null");
            Ok(())
        }
    };
}
