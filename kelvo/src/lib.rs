//! Spans, events and subscribers for instrumented code.
pub use kelvo_instrument::instrument;
