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
use std::str::FromStr;

use crate::event::Event;
use crate::field::Field;
use crate::level::Level;
use crate::span::{Id, NewSpan};
use crate::subscriber::{Metadata, Subscriber};

/// The environment variable that [`Filter::from_env`] reads.
pub const ENV: &str = "KELVO_LOG";

/// Which targets are kept at which levels; see [the module](self).
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Filter {
    // `None`: off.
    default: Option<Level>,
    // Longest target first, so that the first match is the one that wins.
    targets: Vec<(String, Option<Level>)>,
}

impl Filter {
    /// Reads directives such as `warn,app=info,app::db=trace,noisy=off`.
    pub fn parse(text: &str) -> Result<Filter, ParseFilterError> {
        let mut filter = Filter {
            default: None,
            targets: Vec::new(),
        };
        for directive in text.split(',').map(str::trim).filter(|d| !d.is_empty()) {
            let bad = |problem: String| ParseFilterError {
                variable: None,
                directive: directive.to_string(),
                problem,
            };
            let (target, level) = match directive.split_once('=') {
                Some((target, level)) => (target.trim(), parse_level(level.trim()).map_err(bad)?),
                None => match parse_level(directive) {
                    Ok(level) => {
                        filter.default = level;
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
            filter.targets.retain(|(t, _)| t != target);
            filter.targets.push((target.to_string(), level));
        }
        filter
            .targets
            .sort_by_key(|(target, _)| std::cmp::Reverse(target.len()));
        Ok(filter)
    }

    /// The filter of the `KELVO_LOG` environment variable; `None` when it is
    /// unset or empty. An error names the variable.
    pub fn from_env() -> Result<Option<Filter>, ParseFilterError> {
        let text = match std::env::var(ENV) {
            Ok(text) if !text.trim().is_empty() => text,
            _ => return Ok(None),
        };
        Filter::parse(&text)
            .map(Some)
            .map_err(|err| ParseFilterError {
                variable: Some(ENV),
                ..err
            })
    }

    /// Whether a span or event from `target` at `level` is kept.
    pub fn enabled(&self, target: &str, level: Level) -> bool {
        self.level_for(target).map_or(false, |min| level >= min)
    }

    /// The most verbose level that anything may be kept at; `None` when
    /// nothing is.
    pub fn max_level(&self) -> Option<Level> {
        self.targets
            .iter()
            .map(|(_, level)| *level)
            .chain(std::iter::once(self.default))
            .flatten()
            .min()
    }

    fn level_for(&self, target: &str) -> Option<Level> {
        let matches = |prefix: &str| {
            target
                .strip_prefix(prefix)
                .map_or(false, |rest| rest.is_empty() || rest.starts_with("::"))
        };
        match self.targets.iter().find(|(prefix, _)| matches(prefix)) {
            Some((_, level)) => *level,
            None => self.default,
        }
    }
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
        for (target, level) in &self.targets {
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
        self.filter.max_level().map_or(false, |max| level >= max) && self.inner.level_enabled(level)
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

    #[test]
    fn max_level_is_the_most_verbose_anything_is_kept_at() {
        let cases = [
            ("", None),
            ("off,x=off", None),
            ("warn", Some(W)),
            ("warn,app=info,app::db=trace,noisy=off", Some(T)),
            ("off,app=debug", Some(D)),
        ];
        for (text, want) in cases {
            assert_eq!(Filter::parse(text).unwrap().max_level(), want, "{:?}", text);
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
