//! Events: things that happen at one moment, inside the current span or an explicit parent.

pub use crate::metadata::Event;
