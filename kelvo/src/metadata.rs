//! What every span and event is described by: the types subscribers receive,
//! which everything else builds on.

use std::num::NonZeroU64;

use crate::field::Field;
use crate::level::Level;

/// What a span or an event is, before its fields are known.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Metadata<'a> {
    /// The span's name; `"event"` for events.
    pub name: &'a str,
    /// Where it comes from, by default the module path.
    pub target: &'a str,
    /// How much it matters.
    pub level: Level,
}

/// The identity of a span, chosen by the subscriber that made it.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Id(NonZeroU64);

impl Id {
    /// The id numbered `n`.
    ///
    /// # Panics
    /// When `n` is 0: ids start at 1.
    pub fn from_u64(n: u64) -> Self {
        Id(NonZeroU64::new(n).expect("span ids start at 1"))
    }

    /// The number of the id.
    pub fn into_u64(self) -> u64 {
        self.0.get()
    }
}

/// What a subscriber learns of a new span.
#[derive(Debug)]
pub struct NewSpan<'a> {
    /// Its name, target and level.
    pub metadata: &'a Metadata<'a>,
    /// The explicit parent, or else the innermost entered span of the same
    /// subscriber on this thread; `None` for a root span.
    pub parent: Option<Id>,
    /// The fields given when it was made, in the order written.
    pub fields: &'a [Field<'a>],
}

/// What a subscriber learns of an event.
#[derive(Debug)]
pub struct Event<'a> {
    /// Its name (`"event"`), target and level.
    pub metadata: &'a Metadata<'a>,
    /// The explicit parent, or else the innermost entered span of the same
    /// subscriber on this thread; `None` at the root.
    pub parent: Option<Id>,
    /// The fields in the order written; a message given as a format string
    /// is the field `message`, last.
    pub fields: &'a [Field<'a>],
}
