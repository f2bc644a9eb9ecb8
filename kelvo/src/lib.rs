//! Spans, events and subscribers for instrumented code.
//!
//! A [`Span`] is a period in which the program does one piece of work; spans
//! nest, and the span entered on a thread is the parent of what is made there.
//! An event is one moment, with fields. Both go to a [`Subscriber`]: the
//! process-wide default, or one scoped to the current thread (see
//! [`subscriber`]). Two subscribers come with the library:
//! [`tree::TreePrinter`] prints a readable tree and
//! [`collect::Collector`] keeps everything for tests.
//!
//! [`#[instrument]`](macro@instrument) puts a span around every call of a function.
//!
//! ```
//! use kelvo::{info, instrument, subscriber, tree::TreePrinter};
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

pub mod chrome;
pub mod collect;
pub mod dynamic;
pub mod event;
pub mod fanout;
pub mod field;
pub mod filter;
pub mod flame;
pub mod format;
mod instrument;
pub mod json;
mod level;
pub mod line;
mod macros;
mod registry;
pub mod span;
pub mod subscriber;
pub mod tree;
pub mod writer;

#[doc(hidden)]
pub mod __private;

pub use field::FieldValue;
pub use instrument::{Instrument, Instrumented};
pub use level::{Level, ParseLevelError};
pub use span::{Entered, Id, Span};
pub use subscriber::{Dispatch, Subscriber};
