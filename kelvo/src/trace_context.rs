//! W3C trace context: the `traceparent` and `tracestate` headers that carry
//! a trace from one process to the next.
//!
//! A `traceparent` is `VERSION-TRACEID-PARENTID-FLAGS` in lowercase hex:
//! `00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01`. A header that
//! does not follow the rules is ignored, as the W3C recommendation asks: parsing
//! answers `None`, never panics. `tracestate` is carried along unchanged.
//!
//! The headers are read and written through plain functions, so any HTTP
//! library will do:
//!
//! ```
//! use std::collections::HashMap;
//! use kelvo::trace_context::TraceContext;
//!
//! let mut incoming = HashMap::new();
//! incoming.insert("traceparent", "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01");
//! incoming.insert("tracestate", "congo=t61rcWkgMzE");
//! let remote = TraceContext::extract(|name| incoming.get(name).map(|v| v.to_string())).unwrap();
//! assert_eq!(remote.span_id, [0x00, 0xf0, 0x67, 0xaa, 0x0b, 0xa9, 0x02, 0xb7]);
//! assert_eq!(remote.tracestate.as_deref(), Some("congo=t61rcWkgMzE"));
//!
//! let mut outgoing = Vec::new();
//! remote.inject(|name, value| outgoing.push((name.to_string(), value.to_string())));
//! assert_eq!(outgoing[0].1, "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01");
//! ```
//!
//! To continue a remote trace in a span, and to pass the current span's
//! context on, see [`Span::set_remote_parent`](crate::Span::set_remote_parent)
//! and [`Span::trace_context`](crate::Span::trace_context).

use std::fmt::Write as _;

/// The header that names the trace and the caller's span.
pub const TRACEPARENT: &str = "traceparent";
/// The header of vendor-specific trace data, carried unchanged.
pub const TRACESTATE: &str = "tracestate";

/// Where a span sits in a distributed trace.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct TraceContext {
    /// The trace, never all zeros.
    pub trace_id: [u8; 16],
    /// The span in that trace, never all zeros.
    pub span_id: [u8; 8],
    /// The trace flags; bit 0 says the caller records the trace.
    pub flags: u8,
    /// The `tracestate` header as received, when there was one.
    pub tracestate: Option<String>,
}

/// Bit 0 of the flags: the trace is recorded.
pub const SAMPLED: u8 = 0x01;

// `00-` + 32 + `-` + 16 + `-` + 2.
const VERSION_00_LEN: usize = 55;

impl TraceContext {
    /// Reads a `traceparent` value, with the `tracestate` that came with it.
    /// `None` when the value breaks the rules: a version other than two
    /// lowercase hex digits or `ff`, ids of the wrong length, uppercase or
    /// non-hex digits, all-zero ids, or, for version `00`, anything after
    /// the flags. A later version may append fields after a `-`, which are
    /// ignored.
    ///
    /// ```
    /// use kelvo::trace_context::TraceContext;
    /// let header = "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01";
    /// assert!(TraceContext::parse(header, None).is_some());
    /// assert!(TraceContext::parse(&header.to_uppercase(), None).is_none());
    /// ```
    pub fn parse(traceparent: &str, tracestate: Option<&str>) -> Option<TraceContext> {
        let header = traceparent.trim_matches(|c| c == ' ' || c == '\t');
        let bytes = header.as_bytes();
        let version = hex_byte(bytes.get(0..2)?)?;
        if version == 0xff || bytes.get(2) != Some(&b'-') {
            return None;
        }
        let fits = match version {
            0 => bytes.len() == VERSION_00_LEN,
            // A later version is read as far as version 00 goes.
            _ => bytes.len() == VERSION_00_LEN || bytes.get(VERSION_00_LEN) == Some(&b'-'),
        };
        if !fits || bytes[35] != b'-' || bytes[52] != b'-' {
            return None;
        }
        let mut trace_id = [0u8; 16];
        let mut span_id = [0u8; 8];
        hex_into(&bytes[3..35], &mut trace_id)?;
        hex_into(&bytes[36..52], &mut span_id)?;
        let flags = hex_byte(&bytes[53..55])?;
        if trace_id == [0; 16] || span_id == [0; 8] {
            return None;
        }
        Some(TraceContext {
            trace_id,
            span_id,
            flags,
            tracestate: tracestate.and_then(carried_state),
        })
    }

    /// Reads the context from incoming headers, `get` answering the value
    /// of a header by its lowercase name; `None` without a valid
    /// `traceparent`.
    pub fn extract(mut get: impl FnMut(&str) -> Option<String>) -> Option<TraceContext> {
        let traceparent = get(TRACEPARENT)?;
        let tracestate = get(TRACESTATE);
        TraceContext::parse(&traceparent, tracestate.as_deref())
    }

    /// The `traceparent` value, in version `00`.
    pub fn traceparent(&self) -> String {
        let mut out = String::with_capacity(VERSION_00_LEN);
        out.push_str("00-");
        hex_out(&mut out, &self.trace_id);
        out.push('-');
        hex_out(&mut out, &self.span_id);
        let _ = write!(out, "-{:02x}", self.flags);
        out
    }

    /// Writes the headers of an outgoing request through `set(name, value)`:
    /// `traceparent`, and `tracestate` when there is one.
    pub fn inject(&self, mut set: impl FnMut(&str, &str)) {
        set(TRACEPARENT, &self.traceparent());
        if let Some(state) = &self.tracestate {
            set(TRACESTATE, state);
        }
    }

    /// Whether the caller records this trace.
    pub fn is_sampled(&self) -> bool {
        self.flags & SAMPLED != 0
    }
}

// A tracestate is carried as it came, but only as a header value that cannot
// break the request it is written into: visible ASCII, spaces and tabs.
fn carried_state(state: &str) -> Option<String> {
    let state = state.trim_matches(|c| c == ' ' || c == '\t');
    let printable = state
        .bytes()
        .all(|b| b == b'\t' || (b' '..=b'~').contains(&b));
    (!state.is_empty() && printable).then(|| state.to_string())
}

fn hex_digit(c: u8) -> Option<u8> {
    // Lowercase only: the W3C recommendation makes uppercase invalid.
    match c {
        b'0'..=b'9' => Some(c - b'0'),
        b'a'..=b'f' => Some(c - b'a' + 10),
        _ => None,
    }
}

fn hex_byte(pair: &[u8]) -> Option<u8> {
    Some(hex_digit(pair[0])? << 4 | hex_digit(pair[1])?)
}

fn hex_into(text: &[u8], out: &mut [u8]) -> Option<()> {
    for (byte, pair) in out.iter_mut().zip(text.chunks(2)) {
        *byte = hex_byte(pair)?;
    }
    Some(())
}

/// Appends `bytes` in lowercase hex.
pub(crate) fn hex_out(out: &mut String, bytes: &[u8]) {
    for byte in bytes {
        let _ = write!(out, "{:02x}", byte);
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    const TRACE: &str = "4bf92f3577b34da6a3ce929d0e0e4736";
    const SPAN: &str = "00f067aa0ba902b7";

    #[test]
    fn traceparent_shapes() {
        let valid = format!("00-{}-{}-01", TRACE, SPAN);
        let cases: Vec<(String, Option<u8>)> = vec![
            (valid.clone(), Some(1)),
            (format!("00-{}-{}-00", TRACE, SPAN), Some(0)),
            // Flags other than sampled are kept, not refused.
            (format!("00-{}-{}-09", TRACE, SPAN), Some(9)),
            (format!(" {}\t", valid), Some(1)),
            // Wrong or reserved versions.
            (format!("ff-{}-{}-01", TRACE, SPAN), None),
            (format!("0-{}-{}-01", TRACE, SPAN), None),
            (format!("000-{}-{}-01", TRACE, SPAN), None),
            (format!("0g-{}-{}-01", TRACE, SPAN), None),
            // All-zero ids.
            (format!("00-{}-{}-01", "0".repeat(32), SPAN), None),
            (format!("00-{}-{}-01", TRACE, "0".repeat(16)), None),
            // Uppercase hex, anywhere.
            (valid.to_uppercase(), None),
            (format!("00-{}-{}-01", TRACE.to_uppercase(), SPAN), None),
            (format!("00-{}-00F067AA0BA902B7-01", TRACE), None),
            (format!("00-{}-{}-0A", TRACE, SPAN), None),
            // Wrong lengths.
            (format!("00-{}-{}-01", &TRACE[1..], SPAN), None),
            (format!("00-{}0-{}-01", TRACE, SPAN), None),
            (format!("00-{}-{}-01", TRACE, &SPAN[1..]), None),
            (format!("00-{}-{}-1", TRACE, SPAN), None),
            (String::new(), None),
            ("00".to_string(), None),
            // Wrong separators and extra fields.
            (format!("00_{}-{}-01", TRACE, SPAN), None),
            (format!("00-{}_{}-01", TRACE, SPAN), None),
            (format!("00-{}-{}-01-what", TRACE, SPAN), None),
            (format!("00-{}-{}-01-", TRACE, SPAN), None),
            // Not hex, or not ASCII at all: never a panic on a char boundary.
            (format!("00-{}-{}-0z", TRACE, SPAN), None),
            (format!("00-{}-{}-é", TRACE, SPAN), None),
            (format!("é0-{}-{}-01", TRACE, SPAN), None),
            // A later version: its extra fields are ignored, its first ones still checked.
            (format!("cc-{}-{}-01", TRACE, SPAN), Some(1)),
            (
                format!("cc-{}-{}-01-what-the-future-will-be-like", TRACE, SPAN),
                Some(1),
            ),
            (format!("cc-{}-{}-01what", TRACE, SPAN), None),
            (format!("cc-{}-{}-01", "0".repeat(32), SPAN), None),
            (format!("cc-{}-{}", TRACE, SPAN), None),
        ];
        for (header, flags) in cases {
            let parsed = TraceContext::parse(&header, None);
            assert_eq!(parsed.as_ref().map(|c| c.flags), flags, "{:?}", header);
            if let Some(context) = parsed {
                let mut trace = String::new();
                hex_out(&mut trace, &context.trace_id);
                assert_eq!(trace, TRACE);
            }
        }
    }

    #[test]
    fn formats_what_it_parses_in_version_00() {
        let future = format!("cc-{}-{}-01-extra", TRACE, SPAN);
        let context = TraceContext::parse(&future, None).unwrap();
        assert_eq!(context.traceparent(), format!("00-{}-{}-01", TRACE, SPAN));
        assert!(context.is_sampled());
        assert_eq!(
            context.span_id,
            [0x00, 0xf0, 0x67, 0xaa, 0x0b, 0xa9, 0x02, 0xb7]
        );
    }

    #[test]
    fn tracestate_is_carried_unchanged_when_it_is_a_safe_header_value() {
        let parent = format!("00-{}-{}-01", TRACE, SPAN);
        let cases = [
            (
                Some("rojo=00f067aa0ba902b7,congo=t61rcWkgMzE"),
                Some("rojo=00f067aa0ba902b7,congo=t61rcWkgMzE"),
            ),
            (Some("  a=1 , b=2 "), Some("a=1 , b=2")),
            (Some(""), None),
            (None, None),
            // A line break would let the value write headers of its own.
            (Some("a=1\r\nx-admin: yes"), None),
            (Some("a=\u{1b}[2J"), None),
        ];
        for (state, want) in cases {
            let context = TraceContext::parse(&parent, state).unwrap();
            assert_eq!(context.tracestate.as_deref(), want, "{:?}", state);
        }
        // Without a valid traceparent the state goes too.
        assert_eq!(TraceContext::parse("00-x", Some("a=1")), None);
    }

    #[test]
    fn extract_and_inject_through_header_functions() {
        let parent = format!("00-{}-{}-01", TRACE, SPAN);
        let headers = [("traceparent", parent.as_str()), ("tracestate", "k=v")];
        let get = |name: &str| {
            headers
                .iter()
                .find(|(n, _)| *n == name)
                .map(|(_, v)| v.to_string())
        };
        let context = TraceContext::extract(get).unwrap();
        let mut written = Vec::new();
        context.inject(|name, value| written.push(format!("{}: {}", name, value)));
        assert_eq!(
            written,
            [
                format!("traceparent: {}", parent),
                "tracestate: k=v".to_string()
            ]
        );
        assert_eq!(TraceContext::extract(|_| None), None);
        assert_eq!(TraceContext::extract(|_| Some("garbage".into())), None);
    }
}
