//! The one place the exporter meets the library's core: spans and events
//! as a [`Subscriber`] sees them, turned into the records that are exported.

use std::collections::HashMap;
use std::hash::{BuildHasherDefault, Hasher};
use std::sync::{Mutex, MutexGuard};
use std::time::{SystemTime, UNIX_EPOCH};

use super::batch::Batcher;
use super::ids::Ids;
use super::record::{AnyValue, Attribute, Dropped, Link, SpanEvent, SpanRecord, LIMIT};
use super::OtlpExporter;
use crate::event::Event;
use crate::field::{Field, FieldValue, ValueRef};
use crate::span::{Id, NewSpan};
use crate::subscriber::Subscriber;
use crate::sync::lock;
use crate::trace_context::{TraceContext, SAMPLED};

// Open spans are spread over a few maps by id, so threads seldom wait on each other.
const SHARDS: usize = 16;

/// Span ids are already uniformly spread: they are their own hash.
#[derive(Default)]
struct IdHasher(u64);

impl Hasher for IdHasher {
    fn finish(&self) -> u64 {
        self.0
    }

    fn write(&mut self, bytes: &[u8]) {
        // Only u64 keys are hashed; this keeps any other input sound, if slow.
        for &byte in bytes {
            self.0 = self.0.rotate_left(8) ^ u64::from(byte);
        }
    }

    fn write_u64(&mut self, id: u64) {
        self.0 = id;
    }
}

type Open = HashMap<u64, SpanRecord, BuildHasherDefault<IdHasher>>;

/// The open spans and where closed ones go; shared by the exporter's clones.
pub(crate) struct Spans {
    ids: Ids,
    open: Vec<Mutex<Open>>,
    pub batcher: Batcher,
}

impl Spans {
    pub fn new(batcher: Batcher) -> Spans {
        Spans {
            ids: Ids::new(),
            open: (0..SHARDS).map(|_| Mutex::new(Open::default())).collect(),
            batcher,
        }
    }

    fn shard(&self, id: u64) -> MutexGuard<'_, Open> {
        // Ids are uniformly spread, so their low bits pick a shard fairly.
        lock(&self.open[(id as usize) % SHARDS])
    }

    fn with_open<T>(&self, id: Id, f: impl FnOnce(&mut SpanRecord) -> T) -> Option<T> {
        let id = id.into_u64();
        self.shard(id).get_mut(&id).map(f)
    }

    /// The trace of an open span, and its tracestate.
    fn trace_of(&self, id: Id) -> Option<([u8; 16], Option<String>)> {
        self.with_open(id, |span| (span.trace_id, span.trace_state.clone()))
    }
}

/// Nanoseconds since the Unix epoch.
fn now() -> u64 {
    SystemTime::now()
        .duration_since(UNIX_EPOCH)
        .map(|d| d.as_nanos() as u64)
        .unwrap_or(0)
}

/// The typed value of a field; `None` for a field without a value yet.
/// `Debug` and `Display` values are formatted here, once.
fn any_value(value: ValueRef<'_>) -> Option<AnyValue> {
    Some(match value.to_owned() {
        FieldValue::Bool(v) => AnyValue::Bool(v),
        // Integers beyond the protocol's int64 are sent as their digits.
        FieldValue::Int(v) => {
            i64::try_from(v).map_or_else(|_| AnyValue::Str(v.to_string()), AnyValue::Int)
        }
        FieldValue::Uint(v) => {
            i64::try_from(v).map_or_else(|_| AnyValue::Str(v.to_string()), AnyValue::Int)
        }
        FieldValue::Float(v) => AnyValue::Double(v),
        FieldValue::Str(v) | FieldValue::Debug(v) | FieldValue::Display(v) => AnyValue::Str(v),
        FieldValue::Empty => return None,
    })
}

fn attributes<'a>(fields: impl Iterator<Item = &'a Field<'a>>) -> Vec<Attribute> {
    fields
        .filter_map(|field| {
            Some(Attribute {
                key: field.name.to_string(),
                value: any_value(field.value)?,
            })
        })
        .collect()
}

/// The text of the event `#[instrument(err)]` makes: one field, `error`,
/// formatted with `Display` or `Debug`. The text is taken from the event's
/// `attributes`, where it was formatted already.
fn instrumented_error(fields: &[Field<'_>], attributes: &[Attribute]) -> Option<String> {
    match (fields, attributes) {
        (
            [Field {
                name,
                value: ValueRef::Display(_) | ValueRef::Debug(_) | ValueRef::Formatted(_),
            }],
            [Attribute {
                value: AnyValue::Str(text),
                ..
            }, ..],
        ) if name == "error" => Some(text.clone()),
        _ => None,
    }
}

impl Subscriber for OtlpExporter {
    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let spans = &*self.spans;
        let start = now();
        let fields = attributes(span.fields.iter());
        let parent = span
            .parent
            .and_then(|parent| Some((parent, spans.trace_of(parent)?)));
        let (parent_span_id, (trace_id, trace_state)) = match parent {
            Some((parent, trace)) => (Some(parent.into_u64()), trace),
            None => (None, (spans.ids.trace_id(), None)),
        };
        let id = spans.ids.span_id();
        let mut record = SpanRecord {
            trace_id,
            span_id: id.get(),
            parent_span_id,
            trace_state,
            name: span.metadata.name.to_string(),
            start,
            end: 0,
            attributes: Vec::with_capacity(fields.len().min(LIMIT)),
            events: Vec::new(),
            links: Vec::new(),
            error: None,
            dropped: Dropped::default(),
        };
        for attribute in fields {
            record.set(attribute);
        }
        spans.shard(id.get()).insert(id.get(), record);
        Id::from_u64(id.get())
    }

    fn record(&self, span: Id, fields: &[Field<'_>]) {
        let recorded = attributes(fields.iter());
        self.spans.with_open(span, |span| {
            for attribute in recorded {
                span.set(attribute);
            }
        });
    }

    fn follows_from(&self, span: Id, cause: Id) {
        // A cause that is no longer open has no known trace to link to.
        if let Some((trace_id, _)) = self.spans.trace_of(cause) {
            let link = Link {
                trace_id,
                span_id: cause.into_u64(),
            };
            self.spans.with_open(span, |span| span.add_link(link));
        }
    }

    fn event(&self, event: &Event<'_>) {
        // Outside every span an event has no place in a trace.
        let parent = match event.parent {
            Some(parent) => parent,
            None => return,
        };
        let message = event.fields.iter().find(|f| f.name == "message");
        let name = match message.and_then(|f| any_value(f.value)) {
            Some(AnyValue::Str(text)) => text,
            _ => "event".to_string(),
        };
        let mut attributes = attributes(event.fields.iter().filter(|f| f.name != "message"));
        let error = instrumented_error(event.fields, &attributes);
        attributes.push(Attribute::string("level", event.metadata.level.as_str()));
        let recorded = SpanEvent {
            time: now(),
            name,
            attributes,
        };
        self.spans.with_open(parent, |span| {
            span.add_event(recorded);
            if error.is_some() {
                span.error = error;
            }
        });
    }

    fn close(&self, span: Id) {
        let id = span.into_u64();
        let closed = self.spans.shard(id).remove(&id);
        if let Some(mut record) = closed {
            record.end = now();
            self.spans.batcher.push(record);
        }
    }

    fn trace_context(
        &self,
        span: Id,
        remote_parent: Option<&TraceContext>,
    ) -> Option<TraceContext> {
        self.spans.with_open(span, |span| {
            if let Some(remote) = remote_parent {
                span.trace_id = remote.trace_id;
                span.parent_span_id = Some(u64::from_be_bytes(remote.span_id));
                span.trace_state = remote.tracestate.clone();
            }
            TraceContext {
                trace_id: span.trace_id,
                span_id: span.span_id.to_be_bytes(),
                // Every span made here is recorded and exported.
                flags: SAMPLED,
                tracestate: span.trace_state.clone(),
            }
        })
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn field_values_keep_their_types() {
        let cases = [
            (FieldValue::Bool(true), Some(AnyValue::Bool(true))),
            (FieldValue::Int(-5), Some(AnyValue::Int(-5))),
            (
                FieldValue::Uint(i64::MAX as u128),
                Some(AnyValue::Int(i64::MAX)),
            ),
            // Past int64, the digits are kept rather than a wrapped number.
            (
                FieldValue::Uint(u64::MAX as u128),
                Some(AnyValue::Str(u64::MAX.to_string())),
            ),
            (
                FieldValue::Int(i128::MIN),
                Some(AnyValue::Str(i128::MIN.to_string())),
            ),
            (FieldValue::Float(0.5), Some(AnyValue::Double(0.5))),
            (
                FieldValue::Debug("Some(1)".into()),
                Some(AnyValue::Str("Some(1)".into())),
            ),
            (FieldValue::Empty, None),
        ];
        for (value, want) in cases {
            assert_eq!(any_value(value.as_ref()), want, "{:?}", value);
        }
    }

    #[test]
    fn only_a_lone_formatted_error_field_marks_a_failure() {
        use crate::field::{debug, display};
        let refused = display("refused");
        let kind = debug(std::io::ErrorKind::ConnectionRefused);
        let failed = display("failed");
        let error = Field::new("error", &refused);
        let cases: [(&[Field<'_>], Option<&str>); 5] = [
            (&[error.clone()], Some("refused")),
            (&[Field::new("error", &kind)], Some("ConnectionRefused")),
            (&[error, Field::new("message", &failed)], None),
            (&[Field::new("error", &true)], None),
            (&[Field::new("err", &refused)], None),
        ];
        for (fields, want) in cases {
            let formatted = attributes(fields.iter());
            assert_eq!(
                instrumented_error(fields, &formatted).as_deref(),
                want,
                "{:?}",
                fields
            );
        }
    }
}
