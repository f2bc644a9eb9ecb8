//! A compact line per event and per span close, for people.
//!
//! ```text
//!   0.000412s  INFO main demo: desk:handle_order: booked total=360
//!   0.000431s  INFO main demo: desk:handle_order: close open=97µs busy=35µs order.id=1 customer=ann
//! ```
//!
//! Each line has the time since the printer was made, the level, the
//! thread's name (or id), the target, the path of spans and the fields. A
//! closing span's line says how long it was open and entered (busy).
//! Colours are used only when the output is a terminal and `NO_COLOR` is
//! not set. Control characters in names, targets, messages and values are
//! escaped (`\n`, `\u{1b}`), so that a value cannot forge a line.
//!
//! ```
//! use kelvo::fmt::LinePrinter;
//!
//! kelvo::subscriber::with_default(LinePrinter::stdout(), || {
//!     kelvo::info_span!("load", id = 7).in_scope(|| kelvo::info!("found"));
//! });
//! ```

use std::fmt::Write as _;

use super::lines::{Format, Kind, Lines, Record};
use super::text::{push_duration, push_escaped, push_fields, push_seconds};
use crate::level::Level;
use crate::writer::Output;

/// The line format; see the [module](self).
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Text {
    colour: bool,
}

/// Lines for people: [`Lines`] with the [`Text`] format.
pub type LinePrinter = Lines<Text>;

impl Text {
    /// Without colours.
    ///
    /// ```
    /// let format = kelvo::fmt::line::Text::plain();
    /// ```
    pub fn plain() -> Text {
        Text { colour: false }
    }

    /// With colours when `out` is a terminal and `NO_COLOR` is unset or empty.
    ///
    /// ```
    /// let out = kelvo::writer::Output::new(Vec::new());
    /// assert_eq!(kelvo::fmt::line::Text::for_output(&out), kelvo::fmt::line::Text::plain());
    /// ```
    pub fn for_output(out: &Output) -> Text {
        let no_colour = std::env::var_os("NO_COLOR").map_or(false, |v| !v.is_empty());
        Text {
            colour: out.is_terminal() && !no_colour,
        }
    }

    /// Appends `what`, in `style` when colours are on.
    fn paint(&self, text: &mut String, style: &str, what: impl FnOnce(&mut String)) {
        if self.colour {
            let _ = write!(text, "\x1b[{}m", style);
            what(text);
            text.push_str("\x1b[0m");
        } else {
            what(text);
        }
    }
}

/// The level's name, right-aligned in 5 characters.
fn padded(level: Level) -> &'static str {
    match level {
        Level::ERROR => "ERROR",
        Level::WARN => " WARN",
        Level::INFO => " INFO",
        Level::DEBUG => "DEBUG",
        _ => "TRACE",
    }
}

fn level_style(level: Level) -> &'static str {
    match level {
        Level::ERROR => "31",
        Level::WARN => "33",
        Level::INFO => "32",
        Level::DEBUG => "34",
        _ => "35",
    }
}

impl Format for Text {
    fn write(&self, record: &Record<'_>, text: &mut String) {
        self.paint(text, "2", |text| {
            push_seconds(text, record.time, 11);
            text.push('s');
        });
        text.push(' ');
        let level = record.level;
        self.paint(text, level_style(level), |text| {
            text.push_str(padded(level))
        });
        text.push(' ');
        push_escaped(text, record.thread);
        text.push(' ');
        push_escaped(text, record.target);
        text.push_str(": ");
        if !record.spans.is_empty() {
            self.paint(text, "1", |text| {
                for (i, span) in record.spans.iter().enumerate() {
                    if i > 0 {
                        text.push(':');
                    }
                    push_escaped(text, span);
                }
            });
            text.push_str(": ");
        }
        if let Kind::Close { open, busy } = record.kind {
            text.push_str("close open=");
            push_duration(text, open);
            text.push_str(" busy=");
            push_duration(text, busy);
            text.push(' ');
            // The space before the fields goes again when none is written.
            if !push_fields(text, record.fields) {
                text.pop();
            }
        } else {
            push_fields(text, record.fields);
        }
        text.push('\n');
    }
}

impl Lines<Text> {
    /// Prints to standard output, in colour on a terminal.
    ///
    /// ```
    /// let printer = kelvo::fmt::line::LinePrinter::stdout();
    /// ```
    pub fn stdout() -> Self {
        Self::to_output(Output::stdout())
    }

    /// Prints to standard error, in colour on a terminal.
    ///
    /// ```
    /// let printer = kelvo::fmt::line::LinePrinter::stderr();
    /// ```
    pub fn stderr() -> Self {
        Self::to_output(Output::stderr())
    }

    /// Prints to `out`, in colour when it is a terminal.
    ///
    /// ```
    /// use kelvo::{fmt::LinePrinter, writer::Output};
    /// let printer = LinePrinter::to_output(Output::new(Vec::new()));
    /// ```
    pub fn to_output(out: Output) -> Self {
        Lines::new(Text::for_output(&out), out)
    }
}
