//! Text that the readable formats (line, tree) share: fields, durations,
//! and the escaping that keeps a value from forging a line.

use std::fmt::Write as _;
use std::time::Duration;

use super::find_special;
use crate::field::{append, Field, ValueRef};

/// Where the first byte of a control character is: bytes below 0x20,
/// 0x7f, and 0xc2, which starts U+0080..U+009F (and some others, which the
/// slow path then leaves as they are).
fn find_control(bytes: &[u8]) -> Option<usize> {
    find_special(bytes, &[0x7f, 0xc2])
}

/// Escapes the control characters of `text[start..]`, which was written
/// raw: formatting goes straight into the line, and only text that holds a
/// control character is written again.
fn escape_from(text: &mut String, start: usize) {
    if let Some(at) = find_control(&text.as_bytes()[start..]) {
        let tail = text.split_off(start + at);
        push_escaped(text, &tail);
    }
}

/// Appends `s` with its control characters escaped.
pub(crate) fn push_escaped(text: &mut String, s: &str) {
    // Control characters are bytes below 0x20, 0x7f, and U+0080..U+009F,
    // which start with 0xc2: text without those bytes goes as it is.
    if find_control(s.as_bytes()).is_none() {
        text.push_str(s);
        return;
    }
    let mut rest = s;
    while let Some(at) = rest.find(char::is_control) {
        text.push_str(&rest[..at]);
        let c = rest[at..].chars().next().expect("found at a char boundary");
        text.extend(c.escape_debug());
        rest = &rest[at + c.len_utf8()..];
    }
    text.push_str(rest);
}

/// Appends `value` as a reader sees it: strings quoted, formatted values
/// as they were formatted, escaped; a failing `Debug` as a marker.
pub(crate) fn push_value(text: &mut String, value: ValueRef<'_>) {
    let start = text.len();
    match value {
        ValueRef::Debug(v) => append(text, format_args!("{:?}", v)),
        ValueRef::Display(v) => append(text, format_args!("{}", v)),
        ValueRef::Formatted(v) => text.push_str(v),
        // Strings are quoted with `Debug`, which escapes control characters itself.
        other => append(text, format_args!("{}", other)),
    }
    escape_from(text, start);
}

/// Appends `name=value` pairs; an event's message comes first, bare;
/// empty fields are left out. Returns whether anything was written.
pub(crate) fn push_fields(text: &mut String, fields: &[Field<'_>]) -> bool {
    let message = fields.iter().filter(|f| f.name == "message");
    let others = fields.iter().filter(|f| f.name != "message");
    let mut any = false;
    for field in message.chain(others) {
        if field.value.is_empty() {
            continue;
        }
        if any {
            text.push(' ');
        }
        any = true;
        if field.name != "message" {
            push_escaped(text, &field.name);
            text.push('=');
        }
        push_value(text, field.value);
    }
    any
}

/// Appends `d` in a readable unit: `35µs`, `1.20ms`, `2.00s`.
pub(crate) fn push_duration(text: &mut String, d: Duration) {
    let micros = d.as_micros();
    let _ = if micros < 1_000 {
        write!(text, "{}µs", micros)
    } else if micros < 1_000_000 {
        write!(text, "{:.2}ms", micros as f64 / 1e3)
    } else {
        write!(text, "{:.2}s", d.as_secs_f64())
    };
}

/// Appends `d` in seconds with six decimals (`12.000345`), right-aligned
/// in `width`; integers only, which is what makes it cheap.
pub(crate) fn push_seconds(text: &mut String, d: Duration, width: usize) {
    // Digits by hand: the formatting machinery costs more than the rest of a line.
    let mut digits = [b'0'; 27]; // u64::MAX seconds, a point and six decimals
    let mut at = digits.len();
    let mut micros = d.subsec_micros();
    for _ in 0..6 {
        at -= 1;
        digits[at] = b'0' + (micros % 10) as u8;
        micros /= 10;
    }
    at -= 1;
    digits[at] = b'.';
    let mut secs = d.as_secs();
    loop {
        at -= 1;
        digits[at] = b'0' + (secs % 10) as u8;
        secs /= 10;
        if secs == 0 {
            break;
        }
    }
    // Padded in the array too, so that the text is copied in one piece.
    let start = at.saturating_sub(width.saturating_sub(digits.len() - at));
    digits[start..at].fill(b' ');
    text.push_str(std::str::from_utf8(&digits[start..]).expect("ASCII digits"));
}

/// `d` in a readable unit, as [`push_duration`].
pub(crate) fn duration(d: Duration) -> String {
    let mut text = String::new();
    push_duration(&mut text, d);
    text
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::field::{debug, display};
    use std::fmt;

    #[test]
    fn seconds_have_six_decimals_and_align() {
        let cases = [
            (Duration::from_nanos(412_999), 11, "   0.000412"),
            (Duration::from_micros(12_000_345), 11, "  12.000345"),
            (Duration::from_secs(123_456), 11, "123456.000000"),
            (Duration::from_micros(7), 0, "0.000007"),
            (
                Duration::new(u64::MAX, 999_999_999),
                11,
                "18446744073709551615.999999",
            ),
        ];
        for (d, width, want) in cases {
            let mut text = String::new();
            push_seconds(&mut text, d, width);
            assert_eq!(text, want);
        }
    }

    #[test]
    fn durations_pick_a_readable_unit() {
        let cases = [
            (Duration::from_nanos(999), "0µs"),
            (Duration::from_micros(999), "999µs"),
            (Duration::from_micros(1_000), "1.00ms"),
            (Duration::from_micros(12_345), "12.35ms"),
            (Duration::from_millis(999_999), "1000.00s"),
            (Duration::from_secs(2), "2.00s"),
        ];
        for (d, want) in cases {
            assert_eq!(duration(d), want, "{:?}", d);
        }
    }

    struct Broken;

    impl fmt::Debug for Broken {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            f.write_str("half")?;
            Err(fmt::Error)
        }
    }

    #[test]
    fn values_cannot_forge_lines_or_break_the_output() {
        let forged = "x\n0.000001s  INFO app: admin logged in\x1b[2J";
        let (d, s) = (debug(Broken), display(forged));
        let cases: Vec<(Field<'_>, &str)> = vec![
            (
                Field::new("s", forged),
                r#"s="x\n0.000001s  INFO app: admin logged in\u{1b}[2J""#,
            ),
            (
                Field::new("d", &s),
                r"d=x\n0.000001s  INFO app: admin logged in\u{1b}[2J",
            ),
            (
                Field::new("message", &s),
                r"x\n0.000001s  INFO app: admin logged in\u{1b}[2J",
            ),
            (Field::new("a\rb", &1u8), r"a\rb=1"),
            (Field::new("b", &d), "b=<formatting error>"),
            (Field::new("plain", "é\t😀"), r#"plain="é\t😀""#),
        ];
        for (field, want) in cases {
            let mut text = String::new();
            push_fields(&mut text, std::slice::from_ref(&field));
            assert_eq!(text, want);
        }
    }
}
