//! The output formats: subscribers that write what they receive.
//!
//! | subscriber | writes |
//! |---|---|
//! | [`TreePrinter`] | an indented tree of spans and events, for people |
//! | [`LinePrinter`] | a line per event and per span close, for people |
//! | [`JsonLines`] | a JSON object per event and per span close, for programs |
//! | [`ChromeTrace`] | a trace in the Trace Event Format, for trace viewers |
//! | [`FlameGraph`] | a flame graph of busy time, as a standalone SVG |
//! | [`otlp::OtlpExporter`] | closed spans, in batches, to an OpenTelemetry collector |
//!
//! The writing ones are built the same way: `stdout()`, `stderr()`,
//! `to_output(Output)` or `create(path)` (the file formats), then the
//! builders, such as `with_min_level(level)`. They keep their spans in the
//! same registry and write through one [`Output`](crate::writer::Output).
//! The exporter, which sends over the network and keeps each span's trace
//! context, is configured by the `OTEL_*` variables or its
//! [`Builder`](otlp::Builder). Whatever way they are installed, what they
//! were given is written (or sent, within a bound) by the time the process
//! exits normally (see [`writer`](crate::writer)).

use std::cell::RefCell;

pub mod chrome;
pub mod flame;
pub mod json;
pub mod line;
pub mod lines;
pub mod otlp;
pub(crate) mod text;
pub mod tree;

pub use chrome::ChromeTrace;
pub use flame::FlameGraph;
pub use json::JsonLines;
pub use line::LinePrinter;
pub use tree::TreePrinter;

/// Where the first byte of `bytes` that is below 0x20 or one of `also` is.
/// Most text has none: it is looked at eight bytes at a time.
pub(crate) fn find_special(bytes: &[u8], also: &[u8]) -> Option<usize> {
    const ONES: u64 = 0x0101_0101_0101_0101;
    const HIGH: u64 = 0x8080_8080_8080_8080;
    // Whether a byte of `word` is below `n` (at most 0x80): subtracting
    // borrows into the high bit of such a byte, which it has not set itself.
    let below = |word: u64, n: u8| word.wrapping_sub(ONES * u64::from(n)) & !word & HIGH;
    let mut at = 0;
    for chunk in bytes.chunks_exact(8) {
        let word = u64::from_le_bytes(chunk.try_into().expect("eight bytes"));
        let mut hit = below(word, 0x20);
        for b in also {
            hit |= below(word ^ (ONES * u64::from(*b)), 1);
        }
        if hit != 0 {
            break;
        }
        at += 8;
    }
    let found = bytes[at..]
        .iter()
        .position(|b| *b < 0x20 || also.contains(b));
    found.map(|i| at + i)
}

thread_local! {
    // The text of the record being formatted on this thread, reused.
    static BUFFER: RefCell<String> = const { RefCell::new(String::new()) };
}

// A buffer that grew for one huge record is not kept at that size.
const KEPT: usize = 64 * 1024;

/// Runs `f` with an empty buffer of this thread.
pub(crate) fn with_buffer<T>(f: impl FnOnce(&mut String) -> T) -> T {
    let mut f = Some(f);
    let reused = BUFFER.try_with(|buffer| {
        let mut buffer = buffer.try_borrow_mut().ok()?;
        buffer.clear();
        let answer = f.take().map(|f| f(&mut buffer));
        if buffer.capacity() > KEPT {
            *buffer = String::new();
        }
        answer
    });
    match (reused, f) {
        (Ok(Some(answer)), _) => answer,
        // The thread is ending, or a format is nested in another.
        (_, Some(f)) => f(&mut String::new()),
        (_, None) => unreachable!("`f` runs once"),
    }
}

#[cfg(test)]
mod tests {
    use super::find_special;

    #[test]
    fn finds_the_first_special_byte_wherever_it_is() {
        let also = [b'"', b'\\', 0x7f, 0xc2];
        let naive = |bytes: &[u8]| bytes.iter().position(|b| *b < 0x20 || also.contains(b));
        // Bytes next to the special ones, which a word-wide test could mistake for them.
        let plain = [
            b'a', b' ', b'!', b'#', b'[', b']', 0x7e, 0x80, 0xc1, 0xc3, 0xff,
        ];
        let special = [0u8, 0x1f, b'"', b'\\', 0x7f, 0xc2];
        for len in 0..20 {
            for filler in plain {
                let mut bytes = vec![filler; len];
                assert_eq!(find_special(&bytes, &also), None, "{:?}", bytes);
                for at in 0..len {
                    for s in special {
                        bytes[at] = s;
                        // A second one later must not be found first.
                        if let Some(last) = bytes.last_mut().filter(|_| at + 1 < len) {
                            *last = 0;
                        }
                        assert_eq!(find_special(&bytes, &also), naive(&bytes), "{:?}", bytes);
                        bytes = vec![filler; len];
                    }
                }
            }
        }
    }
}
