//! Spans, events and subscribers for instrumented code.
//!
//! A [`Span`] is a period in which the program does one piece of work; spans
//! nest, and the span entered on a thread is the parent of what is made there.
//! An event is one moment, with fields. Both go to a [`Subscriber`]: the
//! process-wide default, or one scoped to the current thread (see
//! [`subscriber`]). These subscribers come with the library:
//!
//! | subscriber | what it does |
//! |---|---|
//! | [`fmt::TreePrinter`] | prints an indented tree of spans and events, for people |
//! | [`fmt::LinePrinter`] | prints a line per event and per span close, for people |
//! | [`fmt::JsonLines`] | writes a JSON object per event and per span close, for programs |
//! | [`fmt::ChromeTrace`] | writes a trace that trace viewers open |
//! | [`fmt::FlameGraph`] | draws a flame graph of busy time as SVG |
//! | [`fmt::otlp::OtlpExporter`] | exports spans to an OpenTelemetry collector over OTLP/HTTP |
//! | [`collect::Collector`] | keeps everything, for tests |
//! | [`fanout::Fanout`] | sends everything to several subscribers |
//! | [`filter::Filtered`] | puts a [`filter::Filter`] (such as `KELVO_LOG`) in front of another |
//!
//! A span joins a trace begun in another process, and hands its own on,
//! through the W3C `traceparent` and `tracestate` headers:
//! [`trace_context::TraceContext`] reads and writes them,
//! [`Span::set_remote_parent`] continues a remote trace and
//! [`Span::trace_context`] is what to send with an outgoing request. A
//! subscriber that keeps trace contexts, such as the exporter, answers
//! [`Subscriber::trace_context`]; [`fanout::Fanout`] and [`filter::Filtered`]
//! pass it through. Events whose target and level are values, for a bridge
//! from another logging library, are made with [`dynamic::EventSite`].
//!
//! The core (levels, fields, spans, events, the dispatch, the span
//! registry and the output) is at the top of the crate; the output
//! formats are in [`fmt`].
//!
//! Whatever way a writing subscriber is installed, what it was given is
//! written by the time the program ends normally (see [`writer`]).
//!
//! `KELVO_LOG` (such as `warn,app=debug`) does nothing unless the program
//! wires it in, in front of its subscriber:
//!
//! ```
//! use kelvo::filter::{Filter, WithFilter};
//! use kelvo::fmt::LinePrinter;
//!
//! let filter = match Filter::from_env() {
//!     Ok(Some(filter)) => filter,
//!     Ok(None) => "info".parse().unwrap(),
//!     Err(error) => {
//!         eprintln!("{}", error);
//!         std::process::exit(2)
//!     }
//! };
//! kelvo::subscriber::set_global_default(LinePrinter::stderr().with_filter(filter)).unwrap();
//! ```
//!
//! Hold no [`Span::enter`] guard across an `.await`: attach the span to the
//! future with [`Instrument`], or put `#[instrument]` on the `async fn`.
//!
//! [`#[instrument]`](macro@instrument) puts a span around every call of a function.
//!
//! ```
//! use kelvo::{fmt::TreePrinter, info, instrument, subscriber};
//!
//! #[instrument(ret)]
//! fn add(a: u32, b: u32) -> u32 {
//!     info!("adding");
//!     a + b
//! }
//!
//! subscriber::with_default(TreePrinter::stdout(), || add(1, 2));
//! ```
//!
//! # Span and event syntax
//!
//! Every span and event macro takes the same head, then its own arguments:
//!
//! ```text
//! span!( [target: EXPR,] [parent: EXPR,] LEVEL, NAME [, FIELDS] )
//! event!([target: EXPR,] [parent: EXPR,] LEVEL [, FIELDS] [, "format", args...])
//! ```
//!
//! - `target` is any `&str` expression (default: the module path).
//! - `parent` is `None` (a root), a `&Span`, a `Span`, an `Id`, an `&Id` or
//!   an `Option<Id>`; without it the parent is the current span.
//! - `LEVEL` is any expression of type [`Level`]; `NAME` any `&str`
//!   expression, a literal or a constant.
//! - `FIELDS` is a comma-separated list, a trailing comma allowed. A field
//!   name is an identifier, keywords included (`self`, `type`, `return`), a
//!   dotted path of them (`user.id`), or any `&str` expression in braces
//!   (`{ NAME }`). The forms are `name = value`, `name = ?value` (recorded
//!   with `Debug`), `name = %value` (with `Display`), `?name`, `%name` and
//!   `name` (the variable or place of that name), and `name = field::Empty`
//!   (declared now, recorded later with [`Span::record`]).
//! - `trace!` .. `error!` and `trace_span!` .. `error_span!` are the same
//!   without the level.
//!
//! Values are borrowed, never moved. When the current subscriber does not
//! want the span or event, only the head is evaluated: the fields are not
//! computed and a disabled span is returned.

#![deny(missing_docs)]

#[doc = include_str!("instrument_attribute.md")]
pub use kelvo_instrument::instrument;

// The core, bottom up: each uses only those above it.
mod clock;
pub mod event;
mod exit;
pub mod field;
mod instrument;
mod interned;
mod level;
mod macros;
mod metadata;
mod propagation;
mod registry;
pub mod span;
pub mod subscriber;
mod sync;
mod thread;
pub mod trace_context;
pub mod writer;

// What is built on the core.
pub mod collect;
pub mod dynamic;
pub mod fanout;
pub mod filter;
pub mod fmt;

#[doc(hidden)]
pub mod __private;

// The formats' earlier paths, for code written against them.
#[doc(hidden)]
pub use fmt::{chrome, flame, json, line, lines as format, tree};

pub use field::FieldValue;
pub use instrument::{Instrument, Instrumented};
pub use level::{Level, ParseLevelError};
pub use metadata::{Event, Id, Metadata, NewSpan};
pub use span::{Entered, EnteredSpan, Span};
pub use subscriber::{Dispatch, Subscriber};
