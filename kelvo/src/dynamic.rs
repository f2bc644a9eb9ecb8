//! Events whose target and level are known only at run time: records that
//! arrive from another logging library, in a bridge to it.
//!
//! The macros take their target and level from the call site; here they are
//! values. As with the macros, the fields are built only once the current
//! subscriber has said it wants the event. There is no place in an event for
//! the source location of a foreign record: a bridge records it as fields.
//!
//! ```
//! use kelvo::collect::Collector;
//! use kelvo::dynamic::EventSite;
//! use kelvo::field::Field;
//! use kelvo::Level;
//!
//! let (collector, _guard) = Collector::scoped();
//! let (target, level, text) = ("net::peer", Level::WARN, String::from("reset"));
//! if let Some(site) = EventSite::enabled(target, level) {
//!     site.emit(&[Field::new("message", &text)]);
//! }
//! let event = &collector.events()[0];
//! assert_eq!((event.target.as_str(), event.level), ("net::peer", Level::WARN));
//! ```

use crate::__private::{Parent, Site};
use crate::field::Field;
use crate::level::{Level, ALL};
use crate::subscriber;

/// An event the current subscriber wants, not yet made; see the [module](self).
pub struct EventSite<'a>(Site<'a>);

impl<'a> EventSite<'a> {
    /// The event from `target` at `level`, when the current subscriber of
    /// this thread wants it.
    pub fn enabled(target: &'a str, level: Level) -> Option<Self> {
        Site::enabled(target, level, "event").map(EventSite)
    }

    /// Emits the event, under the current span.
    pub fn emit(self, fields: &[Field<'_>]) {
        self.0.emit(Parent::Current, fields);
    }
}

/// The most verbose level that some installed subscriber may want: the
/// global default or a scoped one, on any thread; `None` when none wants
/// anything. A bridge sets the other library's own threshold from it.
///
/// ```
/// use kelvo::{collect::Collector, dynamic, subscriber, Level};
///
/// let _guard = subscriber::set_default(Collector::new().with_min_level(Level::TRACE));
/// assert_eq!(dynamic::max_level(), Some(Level::TRACE));
/// ```
pub fn max_level() -> Option<Level> {
    ALL.iter()
        .map(|(level, _)| *level)
        .find(|level| subscriber::wanted(*level))
}
