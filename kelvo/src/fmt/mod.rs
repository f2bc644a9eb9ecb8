//! The output formats.

pub mod otlp;
