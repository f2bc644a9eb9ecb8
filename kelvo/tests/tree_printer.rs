//! The tree printer's output.

#[path = "support/buffer.rs"]
mod buffer;
#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;

use std::time::Duration;

use buffer::Buffer;
use kelvo::fmt::TreePrinter;
use kelvo::writer::Output;
use kelvo::{field, subscriber, Instrument, Level};

#[test]
fn prints_nested_spans_events_records_and_causes() {
    let out = Buffer::default();
    let printer = TreePrinter::to_output(Output::new(out.clone()))
        .without_durations()
        .with_min_level(Level::DEBUG);
    subscriber::with_default(printer, || {
        let checkout = kelvo::info_span!(target: "shop", "checkout", order = 42, user = "ann", note = field::Empty);
        let _in_checkout = checkout.enter();
        {
            let reserve = kelvo::debug_span!(target: "shop::stock", "reserve", sku = ?"A-1");
            let _in_reserve = reserve.enter();
            kelvo::trace!("too fine to print");
            kelvo::debug!(target: "shop::stock", return = 2);
        }
        checkout.record("note", "gift");
        let audit = kelvo::info_span!(target: "shop", parent: None, "audit");
        audit.follows_from(&checkout);
        kelvo::warn!(target: "shop", left = 1, "stock is low");
    });
    let expected = "\
┌ INFO shop: checkout{order=42 user=\"ann\"}
│ ┌ DEBUG shop::stock: reserve{sku=\"A-1\"}
│ │ • DEBUG shop::stock: return=2
│ └ reserve
├ recorded note=\"gift\"
┌ INFO shop: audit
├ follows from checkout
↳ checkout{order=42 user=\"ann\"}
│ • WARN shop: stock is low left=1
↳ audit
└ audit
↳ checkout{order=42 user=\"ann\"}
└ checkout
";
    assert_eq!(out.text(), expected);
}

#[test]
fn interleaved_spans_are_named_again_when_the_output_returns_to_them() {
    let out = Buffer::default();
    let printer = TreePrinter::to_output(Output::new(out.clone())).without_durations();
    subscriber::with_default(printer, || {
        let outer = kelvo::info_span!(target: "t", "outer");
        let child = |n: u8| {
            async move {
                executor::yield_now().await;
                kelvo::info!(target: "t", n);
            }
            .instrument(kelvo::info_span!(target: "t", parent: &outer, "child", n))
        };
        executor::block_on(executor::join(child(1), child(2)));
    });
    let expected = "\
┌ INFO t: outer
│ ┌ INFO t: child{n=1}
↳ outer
│ ┌ INFO t: child{n=2}
│ ↳ child{n=1}
│ │ • INFO t: n=1
│ ↳ child{n=2}
│ │ • INFO t: n=2
│ ↳ child{n=1}
│ └ child
│ ↳ child{n=2}
│ └ child
└ outer
";
    assert_eq!(out.text(), expected);
}

/// Reads a duration as the printer writes it: `35µs`, `1.20ms`, `2.00s`.
fn read_duration(text: &str) -> Duration {
    let (number, scale) = [("µs", 1e-6), ("ms", 1e-3), ("s", 1.0)]
        .iter()
        .find_map(|(unit, scale)| text.strip_suffix(unit).map(|n| (n, *scale)))
        .unwrap_or_else(|| panic!("no unit in {:?}", text));
    Duration::from_secs_f64(number.parse::<f64>().unwrap() * scale)
}

#[test]
fn closing_lines_carry_the_time_open_and_the_time_entered() {
    let out = Buffer::default();
    subscriber::with_default(TreePrinter::to_output(Output::new(out.clone())), || {
        let span = kelvo::info_span!(target: "t", "timed");
        span.in_scope(|| std::thread::sleep(Duration::from_millis(3)));
        std::thread::sleep(Duration::from_millis(3));
    });
    let text = out.text();
    let closing = text.lines().nth(1).unwrap();
    let words: Vec<&str> = closing.split(' ').collect();
    assert_eq!(
        (words.len(), words[0], words[1], words[3]),
        (5, "└", "timed", "(busy"),
        "{}",
        closing
    );
    let open = read_duration(words[2]);
    let busy = read_duration(words[4].trim_end_matches(')'));
    // The times are rounded to two decimals: compare with a margin.
    assert!(
        busy >= Duration::from_millis(3) && open >= busy + Duration::from_millis(2),
        "{}",
        closing
    );
}
