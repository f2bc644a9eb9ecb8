//! What the macros expand to; not part of the public interface.

use crate::event::Event;
use crate::field::Field;
use crate::level::Level;
use crate::span::Span;
use crate::subscriber::{self, Dispatch, Metadata};

pub use crate::span::Parent;

/// A span or an event that the current subscriber wants, not yet made.
pub struct Site<'a> {
    dispatch: Dispatch,
    metadata: Metadata<'a>,
}

impl<'a> Site<'a> {
    /// `None` when no subscriber wants it: the caller then evaluates no field.
    pub fn enabled(target: &'a str, level: Level, name: &'a str) -> Option<Self> {
        let dispatch = subscriber::current()?;
        let metadata = Metadata {
            name,
            target,
            level,
        };
        if dispatch.subscriber().level_enabled(level) && dispatch.subscriber().enabled(&metadata) {
            Some(Site { dispatch, metadata })
        } else {
            None
        }
    }

    pub fn span(self, parent: Parent, fields: &[Field<'_>]) -> Span {
        Span::new(self.dispatch, &self.metadata, parent, fields)
    }

    pub fn event(self, parent: Parent, fields: &[Field<'_>]) {
        let parent = parent.resolve(&self.dispatch);
        self.dispatch.subscriber().event(&Event {
            metadata: &self.metadata,
            parent,
            fields,
        });
    }
}

pub fn level_enabled(level: Level) -> bool {
    match subscriber::current() {
        Some(dispatch) => dispatch.subscriber().level_enabled(level),
        None => false,
    }
}

/// The field that holds an event's formatted message.
pub fn message(args: std::fmt::Arguments<'_>) -> Field<'static> {
    Field::new("message", &args)
}
