//! Export of spans to an OpenTelemetry collector, over OTLP/HTTP with
//! protobuf bodies.
//!
//! An [`OtlpExporter`] is a subscriber: each span that closes is queued,
//! with its fields as typed attributes, its events as span events, the spans
//! it follows from as links, and an error status when the `err` event of
//! `#[instrument(err)]` fired in it (an event whose only field is `error`).
//! A background thread posts the queue in batches to the collector's
//! `/v1/traces`. The instrumented code never waits for the network: when
//! the queue is full, spans are dropped and counted ([`OtlpExporter::stats`]),
//! and the count is reported on standard error. Events outside every span
//! are not exported. A span keeps at most 128 attributes, 128 events and
//! 128 links, the OpenTelemetry default span limits, and sends how many more
//! it had.
//!
//! There is no TLS: the exporter speaks plain `http://`, as to a collector
//! or agent on the same host or beside it, and refuses `https://` endpoints
//! with a message that says so. It sends to the configured host only and
//! follows no redirects.
//!
//! ```no_run
//! use kelvo::fmt::otlp::OtlpExporter;
//!
//! let exporter = OtlpExporter::from_env().expect("an http:// endpoint");
//! kelvo::subscriber::set_global_default(exporter.clone()).unwrap();
//! kelvo::info_span!("work").in_scope(|| kelvo::info!("done"));
//! // At a normal exit the queue is sent anyway; this does it now.
//! exporter.shutdown();
//! ```
//!
//! # Configuration
//!
//! [`OtlpExporter::from_env`] reads the standard variables, with the
//! OpenTelemetry defaults:
//!
//! | variable | meaning | default |
//! |---|---|---|
//! | `OTEL_EXPORTER_OTLP_TRACES_ENDPOINT` | the full URL, used as it is | |
//! | `OTEL_EXPORTER_OTLP_ENDPOINT` | the base URL, `/v1/traces` appended | `http://localhost:4318` |
//! | `OTEL_SERVICE_NAME` | the resource's `service.name` | `unknown_service:` and the program's name |
//! | `OTEL_RESOURCE_ATTRIBUTES` | `key=value,...`, percent-encoded, more resource attributes | |
//! | `OTEL_EXPORTER_OTLP_TRACES_TIMEOUT`, `OTEL_EXPORTER_OTLP_TIMEOUT` | one request's bound, ms | 10000 |
//! | `OTEL_BSP_SCHEDULE_DELAY` | the time between exports, ms | 5000 |
//! | `OTEL_BSP_EXPORT_TIMEOUT` | one export's bound, retries included, ms | 30000 |
//! | `OTEL_BSP_MAX_QUEUE_SIZE` | spans queued at most | 2048 |
//! | `OTEL_BSP_MAX_EXPORT_BATCH_SIZE` | spans per request at most | 512 |
//!
//! An empty variable counts as unset. Only `http/protobuf` is spoken; another
//! `OTEL_EXPORTER_OTLP_PROTOCOL` gets a warning. The [`Builder`] can change
//! each setting.
//!
//! # Delivery
//!
//! A batch goes out when it is full or when the schedule delay has passed.
//! Refused connections, timeouts, and answers 429 and 5xx are retried up to
//! six attempts, waiting 100 ms and doubling (or the server's
//! `Retry-After`), within the export bound; other answers are not retried.
//! [`shutdown`](OtlpExporter::shutdown), dropping the last clone, and a
//! normal process exit (return from `main`, `std::process::exit`, a panic
//! out of `main`) each send what is queued, waiting at most the shutdown
//! bound (5 s by default), so a program never hangs on an absent
//! collector.
//!
//! Trace and span ids come from a random source seeded by the OS. A span's
//! [`trace_context`](crate::Span::trace_context) is its W3C context for an
//! outgoing request; [`set_remote_parent`](crate::Span::set_remote_parent)
//! continues a trace from an incoming one (see [`trace_context`](crate::trace_context)).

mod batch;
mod config;
mod endpoint;
mod http;
mod ids;
mod proto;
mod record;
mod subscriber;

use std::fmt;
use std::sync::Arc;
use std::time::Duration;

use self::batch::{Batcher, Destination};
use self::config::Config;
use self::endpoint::Endpoint;
use self::record::{Attribute, Resource};
use self::subscriber::Spans;

pub use self::batch::Stats;

/// A subscriber that exports spans to a collector; see the [module](self).
/// Clones share the queue and the export thread.
#[derive(Clone)]
pub struct OtlpExporter {
    spans: Arc<Spans>,
}

/// The configuration could not be used.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ConfigError(String);

impl fmt::Display for ConfigError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.0)
    }
}

impl std::error::Error for ConfigError {}

/// Settings of an [`OtlpExporter`], starting from the environment's.
#[derive(Clone, Debug)]
pub struct Builder {
    config: Config,
}

impl OtlpExporter {
    /// An exporter configured by the `OTEL_*` variables; what it ignores of
    /// them is said on standard error.
    pub fn from_env() -> Result<OtlpExporter, ConfigError> {
        Builder::from_env().build()
    }

    /// What the collector accepted, and what was dropped or lost, so far.
    pub fn stats(&self) -> Stats {
        self.spans.batcher.stats()
    }

    /// Sends what is queued now, waiting at most `timeout`; whether it was
    /// all handled (sent, or given up on) in that time.
    pub fn flush(&self, timeout: Duration) -> bool {
        self.spans.batcher.flush(timeout)
    }

    /// Sends what is queued and stops exporting, waiting at most the
    /// shutdown bound; whether it finished in time. Spans closed later are
    /// dropped.
    pub fn shutdown(&self) -> bool {
        self.spans.batcher.shutdown()
    }
}

impl Builder {
    /// The settings of the `OTEL_*` variables; what it ignores of them is
    /// said on standard error.
    pub fn from_env() -> Builder {
        let mut warnings = Vec::new();
        let config = Config::from_lookup(|name| std::env::var(name).ok(), &mut warnings);
        for warning in warnings {
            eprintln!("kelvo otlp: {}", warning);
        }
        Builder { config }
    }

    /// Sends to `url`, the full `http://` URL of the traces endpoint.
    pub fn endpoint(mut self, url: &str) -> Builder {
        self.config.traces_url = url.to_string();
        self
    }

    /// Names the service in the resource.
    pub fn service_name(mut self, name: &str) -> Builder {
        self.config.service_name = name.to_string();
        self
    }

    /// Adds a string attribute to the resource; `service.name` names the service.
    pub fn resource_attribute(mut self, key: &str, value: &str) -> Builder {
        // The resource's `service.name` is the service name's alone, sent once.
        if key == "service.name" {
            return self.service_name(value);
        }
        self.config.resource.retain(|a| a.key != key);
        self.config.resource.push(Attribute::string(key, value));
        self
    }

    /// Queues at most `spans` spans; more are dropped.
    pub fn max_queue_size(mut self, spans: usize) -> Builder {
        self.config.batch.max_queue = spans.max(1);
        self
    }

    /// Sends at most `spans` spans per request.
    pub fn max_batch_size(mut self, spans: usize) -> Builder {
        self.config.batch.max_batch = spans.max(1);
        self
    }

    /// Exports at least this often when spans are queued.
    pub fn schedule_delay(mut self, delay: Duration) -> Builder {
        self.config.batch.delay = delay;
        self
    }

    /// Bounds one export, its retries included.
    pub fn export_timeout(mut self, timeout: Duration) -> Builder {
        self.config.batch.export_timeout = timeout;
        self
    }

    /// Bounds one request.
    pub fn request_timeout(mut self, timeout: Duration) -> Builder {
        self.config.request_timeout = timeout;
        self
    }

    /// Bounds the last export, at shutdown and at the process's exit.
    pub fn shutdown_timeout(mut self, timeout: Duration) -> Builder {
        self.config.batch.shutdown_timeout = timeout;
        self
    }

    /// Starts the export thread; an error when the endpoint is not a plain
    /// `http://` URL.
    pub fn build(self) -> Result<OtlpExporter, ConfigError> {
        let config = self.config;
        let endpoint = Endpoint::parse(&config.traces_url).map_err(ConfigError)?;
        let mut attributes = vec![Attribute::string("service.name", &config.service_name)];
        attributes.extend(config.resource);
        let destination = Destination {
            endpoint,
            resource: Resource { attributes },
            scope: (env!("CARGO_PKG_NAME"), env!("CARGO_PKG_VERSION")),
            request_timeout: config.request_timeout,
        };
        let batcher = Batcher::start(config.batch.clone(), destination);
        Ok(OtlpExporter {
            spans: Arc::new(Spans::new(batcher)),
        })
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn a_resource_attribute_is_set_once_and_service_name_names_the_service() {
        let builder = Builder {
            config: Config::from_lookup(|_| None, &mut Vec::new()),
        };
        let config = builder
            .resource_attribute("team", "a")
            .resource_attribute("team", "b")
            .resource_attribute("service.name", "checkout")
            .config;
        assert_eq!(config.service_name, "checkout");
        assert_eq!(config.resource, [Attribute::string("team", "b")]);
    }
}
