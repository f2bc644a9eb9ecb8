//! Verbosity levels.

use std::fmt;
use std::str::FromStr;

/// How much a span or an event matters. Levels are ordered by severity:
/// `TRACE < DEBUG < INFO < WARN < ERROR`, so a filter that keeps "`INFO` and
/// above" keeps every level `>= Level::INFO`.
///
/// ```
/// use kelvo::Level;
///
/// assert!(Level::DEBUG < Level::WARN);
/// assert_eq!("warn".parse::<Level>(), Ok(Level::WARN));
/// assert_eq!(Level::ERROR.to_string(), "ERROR");
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Level(Severity);

#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
enum Severity {
    Trace,
    Debug,
    Info,
    Warn,
    Error,
}

pub(crate) const ALL: [(Level, &str); 5] = [
    (Level::TRACE, "TRACE"),
    (Level::DEBUG, "DEBUG"),
    (Level::INFO, "INFO"),
    (Level::WARN, "WARN"),
    (Level::ERROR, "ERROR"),
];

impl Level {
    /// The finest detail: every step of a computation.
    pub const TRACE: Level = Level(Severity::Trace);
    /// What a developer wants to see while looking into a problem.
    pub const DEBUG: Level = Level(Severity::Debug);
    /// The normal progress of the program.
    pub const INFO: Level = Level(Severity::Info);
    /// Something unexpected that the program copes with.
    pub const WARN: Level = Level(Severity::Warn);
    /// A failure.
    pub const ERROR: Level = Level(Severity::Error);

    /// The upper-case name: `"TRACE"` .. `"ERROR"`.
    pub fn as_str(self) -> &'static str {
        ALL[self.index()].1
    }

    /// 0 for `TRACE` .. 4 for `ERROR`.
    #[inline]
    pub(crate) fn index(self) -> usize {
        self.0 as usize
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(self.as_str())
    }
}

/// The error of parsing a [`Level`] from text.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ParseLevelError {
    text: String,
}

impl fmt::Display for ParseLevelError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "unknown level {:?}: expected trace, debug, info, warn, error or 1-5",
            self.text
        )
    }
}

impl std::error::Error for ParseLevelError {}

impl FromStr for Level {
    type Err = ParseLevelError;

    /// Accepts the names in any ASCII case and the numbers 1 (`TRACE`) to
    /// 5 (`ERROR`), as the `level` argument of `#[instrument]` does.
    fn from_str(s: &str) -> Result<Self, Self::Err> {
        let text = s.trim();
        let by_number = text
            .parse::<usize>()
            .ok()
            .filter(|n| (1..=ALL.len()).contains(n))
            .map(|n| ALL[n - 1].0);
        by_number
            .or_else(|| {
                ALL.iter()
                    .find(|(_, name)| name.eq_ignore_ascii_case(text))
                    .map(|(level, _)| *level)
            })
            .ok_or_else(|| ParseLevelError {
                text: s.to_string(),
            })
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn order_is_by_severity() {
        let levels: Vec<Level> = ALL.iter().map(|(l, _)| *l).collect();
        let mut sorted = levels.clone();
        sorted.sort();
        assert_eq!(levels, sorted);
        assert!(Level::TRACE < Level::DEBUG && Level::WARN < Level::ERROR);
    }

    #[test]
    fn parses_names_in_any_case_and_numbers() {
        let cases = [
            ("trace", Some(Level::TRACE)),
            ("DEBUG", Some(Level::DEBUG)),
            ("Info", Some(Level::INFO)),
            (" warn ", Some(Level::WARN)),
            ("5", Some(Level::ERROR)),
            ("1", Some(Level::TRACE)),
            ("0", None),
            ("6", None),
            ("information", None),
            ("", None),
        ];
        for (text, want) in cases {
            assert_eq!(text.parse::<Level>().ok(), want, "parsing {:?}", text);
        }
        let err = "nope".parse::<Level>().unwrap_err();
        assert!(err.to_string().contains("\"nope\""), "{}", err);
    }

    #[test]
    fn display_round_trips_and_pads() {
        for (level, name) in ALL {
            assert_eq!(level.to_string(), name);
            assert_eq!(name.parse::<Level>(), Ok(level));
        }
        assert_eq!(format!("{:<5}|", Level::INFO), "INFO |");
    }
}
