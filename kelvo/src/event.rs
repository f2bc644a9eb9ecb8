//! Events: things that happen at one moment, inside the current span or an explicit parent.

use crate::field::Field;
use crate::span::Id;
use crate::subscriber::Metadata;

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
