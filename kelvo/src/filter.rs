//! Keeping spans and events by target and level, in front of any subscriber.
//!
//! A [`Filter`] is a list of directives separated by commas:
//!
//! - `LEVEL` is the default: what no other directive matches is kept at
//!   `LEVEL` and above. Without one, it is dropped.
//! - `TARGET=LEVEL` keeps what comes from `TARGET` or from a module under
//!   it (`app` matches `app` and `app::db`, not `apple`) at `LEVEL` and
//!   above; the directive of the longest matching target wins.
//! - `TARGET` alone keeps everything from it.
//!
//! A level is `trace`, `debug`, `info`, `warn`, `error` (any case, or the
//! numbers 1 to 5) or `off`. [`Filter::from_env`] reads the directives from
//! the `KELVO_LOG` environment variable.
//!
//! A target is any text without spaces or `=`, but a bare directive that is
//! plainly a slip is not taken for one: a mistyped level (`warning`, `dbug`,
//! `err`), a number outside 1 to 5, or directives joined by `;` instead of
//! `,`. [`Filter::parse`] refuses them; [`Filter::from_env`] says so in one
//! line on standard error and keeps the other directives.
//!
//! ```
//! use kelvo::collect::Collector;
//! use kelvo::filter::{Filter, WithFilter};
//! use kelvo::{debug, info, subscriber, warn};
//!
//! let filter: Filter = "warn,app=info,app::db=trace,noisy=off".parse().unwrap();
//! let collector = Collector::new();
//! subscriber::with_default(collector.clone().with_filter(filter), || {
//!     info!(target: "app::http", "kept");
//!     debug!(target: "app::http", "dropped: below info");
//!     debug!(target: "app::db", "kept");
//!     warn!(target: "noisy", "dropped: off");
//!     warn!(target: "other", "kept");
//! });
//! assert_eq!(collector.events().len(), 3);
//!
//! let err = "warn,app=loud".parse::<Filter>().unwrap_err();
//! assert_eq!(
//!     err.to_string(),
//!     "bad filter directive \"app=loud\": unknown level \"loud\" \
//!      (expected trace, debug, info, warn, error, 1-5 or off)"
//! );
//! ```

use std::fmt;
use std::io::Write;
use std::str::FromStr;

use crate::event::Event;
use crate::field::Field;
use crate::level::Level;
use crate::span::{Id, NewSpan};
use crate::subscriber::{Metadata, Subscriber};
use crate::trace_context::TraceContext;

/// The environment variable that [`Filter::from_env`] reads.
pub const ENV: &str = "KELVO_LOG";

/// Which targets are kept at which levels; see [the module](self).
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Filter {
    // `None`: off.
    default: Option<Level>,
    // Sorted by target, one entry per target, so that a lookup among many
    // narrows the candidates instead of trying each directive.
    targets: Vec<(String, Option<Level>)>,
    // The least severe level kept anywhere, and the most severe level that
    // every target keeps (`None` when some target keeps nothing): both known
    // once the directives are read, not worked out per call.
    min_level: Option<Level>,
    kept_everywhere: Option<Level>,
    // The bits of `start_bit` that the directives' starts set: a target whose
    // start sets none of them gets the default without a look at the list.
    // Two bytes, not one, since a program's own targets often share a first
    // byte with a directive for another crate.
    starts: [u64; 4],
}

impl Filter {
    /// Reads directives such as `warn,app=info,app::db=trace,noisy=off`.
    ///
    /// A directive that looks like a mistyped level (`warning`, `dbug`,
    /// `err`), a number outside 1 to 5, or two directives joined by `;` is
    /// an error here too; [`Filter::parse_lenient`] leaves them out instead.
    pub fn parse(text: &str) -> Result<Filter, ParseFilterError> {
        Filter::read(text, false).map(|(filter, _)| filter)
    }

    /// Reads directives as [`Filter::parse`] does, except that the
    /// near-misses it refuses are left out of the filter and returned beside
    /// it, in the order they were written. Other bad directives are still an
    /// error.
    ///
    /// ```
    /// use kelvo::filter::Filter;
    ///
    /// let (filter, skipped) = Filter::parse_lenient("warning,app=debug").unwrap();
    /// assert_eq!(filter, Filter::parse("app=debug").unwrap());
    /// assert_eq!(skipped[0].directive(), "warning");
    /// assert_eq!(
    ///     skipped[0].to_string(),
    ///     "bad filter directive \"warning\": not a level; did you mean \"warn\"?"
    /// );
    /// ```
    pub fn parse_lenient(text: &str) -> Result<(Filter, Vec<ParseFilterError>), ParseFilterError> {
        Filter::read(text, true)
    }

    fn read(
        text: &str,
        lenient: bool,
    ) -> Result<(Filter, Vec<ParseFilterError>), ParseFilterError> {
        let mut default = None;
        let mut targets = Vec::new();
        let mut skipped = Vec::new();
        for directive in directives(text) {
            let bad = |problem: String| ParseFilterError {
                variable: None,
                directive: directive.to_string(),
                problem,
            };
            if let Some(problem) = near_miss(directive) {
                if !lenient {
                    return Err(bad(problem));
                }
                skipped.push(bad(problem));
                continue;
            }
            let (target, level) = match directive.split_once('=') {
                Some((target, level)) => (target.trim(), parse_level(level.trim()).map_err(bad)?),
                None => match parse_level(directive) {
                    Ok(level) => {
                        default = level;
                        continue;
                    }
                    Err(_) => (directive, Some(Level::TRACE)),
                },
            };
            if target.is_empty() {
                return Err(bad("the target before `=` is empty".into()));
            }
            if let Some(c) = target.chars().find(|c| c.is_whitespace() || *c == '=') {
                return Err(bad(format!("a target has no {:?} in it", c)));
            }
            targets.push((target.to_string(), level));
        }
        // Stable, so that of two directives for one target the later one is
        // last among its equals, and keeps its level.
        targets.sort_by(|(a, _), (b, _)| a.cmp(b));
        targets.dedup_by(|later, earlier| {
            let same = later.0 == earlier.0;
            if same {
                earlier.1 = later.1;
            }
            same
        });
        let levels = || targets.iter().map(|(_, level)| *level).chain([default]);
        let min_level = levels().flatten().min();
        let kept_everywhere =
            levels().try_fold(Level::TRACE, |most, level| level.map(|l| l.max(most)));
        let mut starts = [0; 4];
        let mut set = |bit: usize| starts[bit / 64] |= 1 << (bit % 64);
        for (target, _) in &targets {
            match target.as_bytes() {
                [first, second, ..] => set(start_bit(*first, *second)),
                // `a` is kept for `a` and `a::...` only.
                [first] => {
                    set(start_bit(*first, 0));
                    set(start_bit(*first, b':'));
                }
                [] => {}
            }
        }
        let filter = Filter {
            default,
            targets,
            min_level,
            kept_everywhere,
            starts,
        };
        Ok((filter, skipped))
    }

    /// The filter of the `KELVO_LOG` environment variable; `None` when it is
    /// unset or holds no directive. An error names the variable.
    ///
    /// The near-misses that [`Filter::parse_lenient`] leaves out are each
    /// reported in one line on standard error, and the filter is what the
    /// other directives say; when none is left, the answer is `None`, as for
    /// an empty variable. Valid directives print nothing.
    pub fn from_env() -> Result<Option<Filter>, ParseFilterError> {
        let text = match std::env::var(ENV) {
            Ok(text) => text,
            Err(_) => return Ok(None),
        };
        let named = |err| ParseFilterError {
            variable: Some(ENV),
            ..err
        };
        let (filter, skipped) = Filter::parse_lenient(&text).map_err(named)?;
        for err in &skipped {
            // A closed standard error is no reason to fail or panic.
            let _ = writeln!(
                std::io::stderr(),
                "{}: ignored filter directive {:?}: {}",
                ENV,
                err.directive,
                err.problem
            );
        }
        let left = directives(&text).count() - skipped.len();
        Ok(if left > 0 { Some(filter) } else { None })
    }

    /// Whether a span or event from `target` at `level` is kept.
    #[inline]
    pub fn enabled(&self, target: &str, level: Level) -> bool {
        if self.min_level.map_or(true, |min| level < min) {
            return false;
        }
        if self.kept_everywhere.map_or(false, |least| level >= least) {
            return true;
        }
        self.level_for(target).map_or(false, |min| level >= min)
    }

    /// The least severe level that anything may be kept at, as a
    /// subscriber's `with_min_level` sets it; `None` when nothing is kept.
    pub fn min_level(&self) -> Option<Level> {
        self.min_level
    }

    // The level of the longest directive that is `target` or a module path
    // above it, else the default. Up to `FEW_TARGETS` directives are tried
    // in turn; more are narrowed, in steps bounded by the length of the
    // longest directive that `target` starts with, each a comparison or a
    // binary search, so that their number counts only logarithmically.
    #[inline]
    fn level_for(&self, target: &str) -> Option<Level> {
        let bit = match target.as_bytes() {
            [first, second, ..] => start_bit(*first, *second),
            [first] => start_bit(*first, 0),
            [] => return self.default,
        };
        if self.starts[bit / 64] & (1 << (bit % 64)) == 0 {
            return self.default;
        }
        self.look_up(target.as_bytes())
    }

    // Out of line, so that what comes before stays small enough to be inlined
    // into a subscriber's `enabled`.
    #[inline(never)]
    fn look_up(&self, target: &[u8]) -> Option<Level> {
        if self.targets.len() > FEW_TARGETS {
            return self.narrow(target);
        }
        // A directive sorts after every prefix of it: the last that matches
        // is the longest.
        (self.targets.iter().rev())
            .find(|(prefix, _)| above(target, prefix.as_bytes(), 0))
            .map_or(self.default, |(_, level)| *level)
    }

    // Out of line too, so that trying a few directives in `look_up` saves
    // fewer registers.
    #[inline(never)]
    fn narrow(&self, target: &[u8]) -> Option<Level> {
        let mut level = self.default;
        // Every directive in `range` starts with `target[..depth]`; sorted,
        // the one that is exactly that comes first.
        let mut range = &self.targets[..];
        let mut depth = 0;
        while let Some(((first, first_level), rest)) = range.split_first() {
            let first = first.as_bytes();
            if first.len() == depth || rest.is_empty() {
                // It ends here, or it is the last candidate: compare the rest
                // of it at once.
                if above(target, first, depth) {
                    level = *first_level;
                }
                range = rest;
                continue;
            }
            // All of `range` is longer than `depth`, and shares what its
            // first and last share: skip that in one comparison.
            let last = range[range.len() - 1].0.as_bytes();
            let shared = first[depth..]
                .iter()
                .zip(&last[depth..])
                .take_while(|(a, b)| a == b)
                .count();
            if shared > 0 {
                if target.get(depth..depth + shared) != Some(&first[depth..depth + shared]) {
                    break;
                }
                depth += shared;
                continue;
            }
            // They part at `depth`: keep those with the target's byte there.
            let byte = match target.get(depth) {
                Some(byte) => *byte,
                None => break,
            };
            let at = |(t, _): &(String, Option<Level>)| t.as_bytes()[depth];
            let start = range.partition_point(|d| at(d) < byte);
            let len = range[start..].partition_point(|d| at(d) == byte);
            range = &range[start..start + len];
            depth += 1;
        }
        level
    }
}

// A target's first two bytes (0 for a missing second) folded into 256 bits:
// a directive that is the target or above it sets the target's bit.
#[inline]
fn start_bit(first: u8, second: u8) -> usize {
    usize::from(first ^ second.rotate_left(4))
}

// Whether `prefix` is `target` or a module path above it, both known to
// share their first `from` bytes.
#[inline]
fn above(target: &[u8], prefix: &[u8], from: usize) -> bool {
    let len = prefix.len();
    target.len() >= len
        && same(&prefix[from..], &target[from..len])
        && (target.len() == len || target[len..].starts_with(b"::"))
}

// Slices of one length compared eight bytes at a time, inline: directives
// are short, and a call to `memcmp` costs more than comparing them.
#[inline]
fn same(a: &[u8], b: &[u8]) -> bool {
    let (mut a8, mut b8) = (a.chunks_exact(8), b.chunks_exact(8));
    let word = |bytes: &[u8]| u64::from_ne_bytes(bytes.try_into().unwrap());
    (a8.by_ref().zip(b8.by_ref())).all(|(x, y)| word(x) == word(y))
        && (a8.remainder().iter().zip(b8.remainder())).all(|(x, y)| x == y)
}

fn directives(text: &str) -> impl Iterator<Item = &str> {
    text.split(',').map(str::trim).filter(|d| !d.is_empty())
}

// Up to this many target directives, trying each is quicker than narrowing.
const FEW_TARGETS: usize = 32;

const LEVEL_NAMES: [&str; 6] = ["trace", "debug", "info", "warn", "error", "off"];

// Why a directive that parses as a target was almost certainly meant as
// something else, or `None` for a plausible target. Module paths, and names
// a plain slip of one key does not explain, are targets.
fn near_miss(directive: &str) -> Option<String> {
    if directive.contains(';') {
        return Some(format!(
            "directives are separated by commas; did you mean {:?}?",
            directive.replace(';', ",")
        ));
    }
    if directive.contains('=') || directive.contains("::") || parse_level(directive).is_ok() {
        return None;
    }
    let digits = directive.strip_prefix(['-', '+']).unwrap_or(directive);
    if !digits.is_empty() && digits.bytes().all(|b| b.is_ascii_digit()) {
        return Some("levels are numbered 1 (trace) to 5 (error)".into());
    }
    let word = directive.to_ascii_lowercase();
    LEVEL_NAMES
        .iter()
        .find(|name| misspells(&word, name))
        .map(|name| format!("not a level; did you mean {:?}?", name))
}

// Whether `word` is `name` cut short (`err`), grown by an ending
// (`warning`, `errors`), or off by one slip of a key that keeps the first
// letter: one left out (`dbug`), two swapped (`wran`) or one doubled
// (`debbug`). Longer than three letters for a slip, so that short words stay
// targets.
fn misspells(word: &str, name: &str) -> bool {
    let (w, n) = (word.as_bytes(), name.as_bytes());
    let cut_short = w.len() >= 3 && n.starts_with(w);
    let grown = word.strip_prefix(name).map_or(false, |ending| {
        ["s", "ing", "ings", "rmation"].contains(&ending)
    });
    if cut_short || grown {
        return true;
    }
    if w.len() < 4 || w.first() != n.first() {
        return false;
    }
    // Where the two first differ; each slip is then checked at that point.
    let at = w.iter().zip(n).take_while(|(a, b)| a == b).count();
    let left_out = w.len() + 1 == n.len() && w[at..] == n[at + 1..];
    let doubled = w.len() == n.len() + 1 && at > 0 && w[at] == w[at - 1] && w[at + 1..] == n[at..];
    let swapped = w.len() == n.len()
        && at + 1 < w.len()
        && w[at] == n[at + 1]
        && w[at + 1] == n[at]
        && w[at + 2..] == n[at + 2..];
    left_out || doubled || swapped
}

fn parse_level(text: &str) -> Result<Option<Level>, String> {
    if text.eq_ignore_ascii_case("off") {
        return Ok(None);
    }
    text.parse::<Level>().map(Some).map_err(|_| {
        format!(
            "unknown level {:?} (expected trace, debug, info, warn, error, 1-5 or off)",
            text
        )
    })
}

impl FromStr for Filter {
    type Err = ParseFilterError;

    fn from_str(text: &str) -> Result<Self, Self::Err> {
        Filter::parse(text)
    }
}

impl fmt::Display for Filter {
    /// The directives, default first, then longest target first.
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let name = |level: Option<Level>| level.map_or("off", Level::as_str).to_ascii_lowercase();
        f.write_str(&name(self.default))?;
        let mut targets: Vec<_> = self.targets.iter().collect();
        targets.sort_by_key(|(target, _)| std::cmp::Reverse(target.len()));
        for (target, level) in targets {
            write!(f, ",{}={}", target, name(*level))?;
        }
        Ok(())
    }
}

/// A directive that [`Filter::parse`] could not read.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ParseFilterError {
    variable: Option<&'static str>,
    directive: String,
    problem: String,
}

impl ParseFilterError {
    /// The directive as it was written.
    pub fn directive(&self) -> &str {
        &self.directive
    }
}

impl fmt::Display for ParseFilterError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if let Some(variable) = self.variable {
            write!(f, "{}: ", variable)?;
        }
        write!(
            f,
            "bad filter directive {:?}: {}",
            self.directive, self.problem
        )
    }
}

impl std::error::Error for ParseFilterError {}

/// A subscriber behind a filter: it sees only what the filter keeps. Its
/// levels feed the process-wide level test, so what the filter drops costs
/// what a span nobody wants costs.
#[derive(Debug)]
pub struct Filtered<S> {
    filter: Filter,
    inner: S,
}

impl<S> Filtered<S> {
    /// `inner` behind `filter`.
    pub fn new(inner: S, filter: Filter) -> Self {
        Filtered { filter, inner }
    }

    /// The filter in front.
    pub fn filter(&self) -> &Filter {
        &self.filter
    }

    /// The subscriber behind the filter.
    pub fn inner(&self) -> &S {
        &self.inner
    }
}

/// Puts a filter in front of any subscriber: `subscriber.with_filter(filter)`.
pub trait WithFilter: Subscriber + Sized {
    /// This subscriber behind `filter`.
    fn with_filter(self, filter: Filter) -> Filtered<Self> {
        Filtered::new(self, filter)
    }
}

impl<S: Subscriber> WithFilter for S {}

impl<S: Subscriber> Subscriber for Filtered<S> {
    fn level_enabled(&self, level: Level) -> bool {
        self.filter.min_level().map_or(false, |min| level >= min) && self.inner.level_enabled(level)
    }

    fn enabled(&self, metadata: &Metadata<'_>) -> bool {
        self.filter.enabled(metadata.target, metadata.level) && self.inner.enabled(metadata)
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        self.inner.new_span(span)
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        self.inner.record(span, fields)
    }

    fn follows_from(&self, span: Id, cause: Id) {
        self.inner.follows_from(span, cause)
    }

    fn event(&self, event: &Event<'_>) {
        self.inner.event(event)
    }

    fn enter(&self, span: Id) {
        self.inner.enter(span)
    }

    fn exit(&self, span: Id) {
        self.inner.exit(span)
    }

    fn close(&self, span: Id) {
        self.inner.close(span)
    }

    fn trace_context(
        &self,
        span: Id,
        remote_parent: Option<&TraceContext>,
    ) -> Option<TraceContext> {
        self.inner.trace_context(span, remote_parent)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    const T: Level = Level::TRACE;
    const D: Level = Level::DEBUG;
    const I: Level = Level::INFO;
    const W: Level = Level::WARN;
    const E: Level = Level::ERROR;

    // Per target, the least level kept (`None`: nothing).
    type Keeps = &'static [(&'static str, Option<Level>)];

    #[test]
    fn directives_and_what_they_keep() {
        #[rustfmt::skip]
        let cases: &[(&str, Keeps)] = &[
            ("", &[("app", None), ("", None)]),
            ("warn", &[("app", Some(W)), ("anything::else", Some(W))]),
            ("warn,app=info,app::db=trace,noisy=off", &[
                ("app", Some(I)), ("app::http", Some(I)), ("app::db", Some(T)),
                ("app::db::pool", Some(T)), ("apple", Some(W)), ("noisy", None),
                ("noisy::inner", None), ("other", Some(W)),
            ]),
            // Order does not matter: the longest target wins.
            ("app::db=trace,app=info", &[("app::db", Some(T)), ("app::dbx", Some(I))]),
            // A target alone keeps everything from it; no default drops the rest.
            ("app", &[("app::x", Some(T)), ("other", None)]),
            ("ERROR, app = Debug ,", &[("app", Some(D)), ("x", Some(E))]),
            ("3,app=5", &[("x", Some(I)), ("app", Some(E))]),
            // The later of two directives for one target or default counts.
            ("info,app=warn,error,app=trace", &[("app", Some(T)), ("x", Some(E))]),
            ("off,app=off", &[("app", None), ("x", None)]),
        ];
        for (text, expect) in cases {
            let filter = Filter::parse(text).unwrap();
            for (target, least) in expect.iter() {
                let kept: Vec<Level> = [T, D, I, W, E]
                    .into_iter()
                    .filter(|l| filter.enabled(target, *l))
                    .collect();
                assert_eq!(
                    kept.first().copied(),
                    *least,
                    "{:?} for target {:?}",
                    text,
                    target
                );
                // Kept levels are contiguous up to ERROR.
                assert_eq!(
                    kept.len(),
                    least.map_or(0, |l| 5 - l.index()),
                    "{:?} {:?}",
                    text,
                    target
                );
            }
            assert_eq!(
                Filter::parse(&filter.to_string()),
                Ok(filter),
                "round trip of {:?}",
                text
            );
        }
    }

    // Every kind of slip, and the plausible targets beside them that must
    // stay targets: names one letter off that are real words or crates,
    // short words, module paths, and targets given a level with `=`.
    #[test]
    fn slips_are_told_from_plausible_targets() {
        #[rustfmt::skip]
        let slips = [
            ("warning", "warn"), ("Warnings", "warn"), ("errors", "error"),
            ("information", "info"), ("err", "error"), ("inf", "info"), ("trac", "trace"),
            ("dbug", "debug"), ("eror", "error"), ("wran", "warn"), ("ifno", "info"),
            ("tarce", "trace"), ("debbug", "debug"), ("warnn", "warn"), ("offf", "off"),
        ];
        for (word, meant) in slips {
            assert_eq!(
                near_miss(word),
                Some(format!("not a level; did you mean {:?}?", meant)),
                "{:?}",
                word
            );
        }
        for number in ["0", "6", "-1", "+7", "10", "99999999999999999999"] {
            assert_eq!(
                near_miss(number).as_deref(),
                Some("levels are numbered 1 (trace) to 5 (error)"),
                "{:?}",
                number
            );
        }
        #[rustfmt::skip]
        let targets = [
            "warp", "track", "race", "wan", "tracing", "tracer", "debugger", "errno",
            "rwan", "app", "app::warning", "warning=info", "6=debug", "a1", "-", "",
        ];
        for target in targets {
            assert_eq!(near_miss(target), None, "{:?}", target);
        }
        // Levels themselves are not slips.
        for level in ["warn", "ERROR", "3", "05", "off"] {
            assert_eq!(near_miss(level), None, "{:?}", level);
        }
    }

    // The narrowing lookup against the plain rule (the longest directive that
    // is the target or a module path above it, later directives winning), on
    // targets built from pieces that put `:` next to `::`, with filters small
    // enough to be scanned and large enough to be narrowed.
    #[test]
    fn matching_agrees_with_the_longest_prefix_rule() {
        let pieces = ["a", "ab", "b", ":", "::", "a:", "x"];
        let seed = std::cell::Cell::new(0x9e37_79b9_7f4a_7c15_u64);
        let next = |below: usize| {
            let mut x = seed.get();
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            seed.set(x);
            (x % below as u64) as usize
        };
        let word = |most: usize| -> String {
            (0..next(most) + 1)
                .map(|_| pieces[next(pieces.len())])
                .collect()
        };
        let names = ["trace", "debug", "info", "warn", "error", "off"];
        for size in [1, 5, FEW_TARGETS, FEW_TARGETS + 1, 60, 400] {
            let directives: Vec<(String, &str)> = (0..size)
                .map(|_| (word(6), names[next(names.len())]))
                .collect();
            let text: Vec<String> = std::iter::once("info".to_string())
                .chain(directives.iter().map(|(t, l)| format!("{}={}", t, l)))
                .collect();
            let filter = Filter::parse(&text.join(",")).unwrap();
            let queries: Vec<String> = (0..300)
                .map(|_| word(8))
                .chain(directives.iter().map(|(t, _)| t.clone()))
                .chain(directives.iter().map(|(t, _)| format!("{}::m", t)))
                .collect();
            for target in &queries {
                let longest = directives
                    .iter()
                    .enumerate()
                    .filter(|(_, (prefix, _))| {
                        target
                            .strip_prefix(prefix.as_str())
                            .map_or(false, |rest| rest.is_empty() || rest.starts_with("::"))
                    })
                    .max_by_key(|(at, (prefix, _))| (prefix.len(), *at));
                let want = longest.map_or(Some(I), |(_, (_, name))| parse_level(name).unwrap());
                assert_eq!(
                    filter.level_for(target),
                    want,
                    "{:?} in {} directives",
                    target,
                    size
                );
            }
        }
    }

    #[test]
    fn min_level_is_the_least_severe_anything_is_kept_at() {
        let cases = [
            ("", None),
            ("off,x=off", None),
            ("warn", Some(W)),
            ("warn,app=info,app::db=trace,noisy=off", Some(T)),
            ("off,app=debug", Some(D)),
        ];
        for (text, want) in cases {
            assert_eq!(Filter::parse(text).unwrap().min_level(), want, "{:?}", text);
        }
    }

    #[test]
    fn errors_name_the_bad_directive() {
        let cases = [
            ("warn,app=loud", "app=loud", "unknown level \"loud\""),
            ("app=", "app=", "unknown level \"\""),
            ("=info", "=info", "the target before `=` is empty"),
            ("info,a=b=c", "a=b=c", "unknown level \"b=c\""),
            ("my app=info", "my app=info", "a target has no ' ' in it"),
            // Slips that would otherwise be read as targets.
            ("warning", "warning", "not a level; did you mean \"warn\"?"),
            (
                "app=info,DBUG",
                "DBUG",
                "not a level; did you mean \"debug\"?",
            ),
            ("6", "6", "levels are numbered 1 (trace) to 5 (error)"),
            (
                "info;demo=trace",
                "info;demo=trace",
                "directives are separated by commas; did you mean \"info,demo=trace\"?",
            ),
        ];
        for (text, directive, problem) in cases {
            let err = Filter::parse(text).unwrap_err();
            assert_eq!(err.directive(), directive, "{:?}", text);
            let shown = err.to_string();
            assert!(
                shown.starts_with(&format!(
                    "bad filter directive {:?}: {}",
                    directive, problem
                )),
                "{:?} gave {}",
                text,
                shown
            );
        }
    }

    #[test]
    fn a_filtered_subscriber_sees_only_what_is_kept_and_says_so_by_level() {
        let collector = crate::collect::Collector::new();
        let filter = Filter::parse("off,app=debug").unwrap();
        crate::subscriber::with_default(collector.clone().with_filter(filter), || {
            assert!(crate::level_enabled!(D) && !crate::level_enabled!(T));
            let kept = crate::span!(target: "app::db", D, "kept");
            let inside = kept.enter();
            crate::event!(target: "app", T, "below debug");
            crate::event!(target: "other", Level::ERROR, "not app");
            crate::event!(target: "app", Level::INFO, "kept");
            drop(inside);
        });
        assert_eq!(
            collector.timeline(),
            [
                "new kept",
                "enter kept",
                "event INFO message=kept",
                "exit kept",
                "close kept"
            ]
        );
    }

    // The only test in this binary that sets the variable.
    #[test]
    fn from_env_reads_kelvo_log_and_names_it_in_errors() {
        std::env::remove_var(ENV);
        assert_eq!(Filter::from_env(), Ok(None));
        std::env::set_var(ENV, "app=debug");
        assert_eq!(
            Filter::from_env(),
            Ok(Some(Filter::parse("app=debug").unwrap()))
        );
        std::env::set_var(ENV, "app=nope");
        let err = Filter::from_env().unwrap_err();
        assert!(
            err.to_string()
                .starts_with("KELVO_LOG: bad filter directive \"app=nope\""),
            "{}",
            err
        );
        std::env::remove_var(ENV);
    }
}
