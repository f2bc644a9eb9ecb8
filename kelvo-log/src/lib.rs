//! A bridge between kelvo and the `log` crate, both ways.
//!
//! - [`KelvoLogger`] is a `log` logger: records that any library makes with
//!   `log`'s macros become kelvo events, with their target, level, message,
//!   module path, file and line, under the current span. [`init`] installs it.
//! - [`LogSubscriber`] is a kelvo subscriber: events (and, if asked, entries
//!   into spans and exits from them) go to the logger installed in `log`,
//!   such as `env_logger`.
//!
//! ```
//! use kelvo::collect::Collector;
//!
//! let collector = Collector::new();
//! kelvo::subscriber::set_global_default(collector.clone()).unwrap();
//! kelvo_log::init().unwrap();
//!
//! kelvo::info_span!("request").in_scope(|| log::warn!("slow disk"));
//! let event = &collector.events()[0];
//! assert_eq!(event.fields.get("message").unwrap().to_string(), "slow disk");
//! assert_eq!(event.parent, Some(collector.span("request").id));
//! ```
//!
//! Both may be installed at once, the logger in `log` and the subscriber
//! among kelvo's (in a [`Fanout`](kelvo::fanout::Fanout)): a record that has
//! crossed from one library to the other is not sent back.

#![deny(missing_docs)]

mod guard;
mod level;
mod logger;
mod subscriber;

pub use logger::{init, KelvoLogger, FILE, LINE, MODULE_PATH};
pub use subscriber::LogSubscriber;
