//! The protobuf encoding of `ExportTraceServiceRequest`, written by hand:
//! only what the exporter sends, with the field numbers of the
//! OpenTelemetry protocol's `trace.proto`, `resource.proto` and `common.proto`.

use super::record::{AnyValue, Attribute, Resource, SpanEvent, SpanRecord};

// Wire types.
const VARINT: u8 = 0;
const FIXED64: u8 = 1;
const LEN: u8 = 2;

const SPAN_KIND_INTERNAL: u64 = 1;
const STATUS_CODE_ERROR: u64 = 2;

/// The request body for `spans`, sent by `resource` through the
/// instrumentation scope `scope` (name and version).
pub(crate) fn export_request(
    resource: &Resource,
    scope: (&str, &str),
    spans: &[SpanRecord],
) -> Vec<u8> {
    let mut out = Vec::with_capacity(128 + spans.len() * 128);
    // ExportTraceServiceRequest.resource_spans = 1
    message(&mut out, 1, |out| {
        // ResourceSpans.resource = 1
        message(out, 1, |out| {
            for attribute in &resource.attributes {
                // Resource.attributes = 1
                key_value(out, 1, attribute);
            }
        });
        // ResourceSpans.scope_spans = 2
        message(out, 2, |out| {
            // ScopeSpans.scope = 1: InstrumentationScope name = 1, version = 2
            message(out, 1, |out| {
                string(out, 1, scope.0);
                string(out, 2, scope.1);
            });
            for span in spans {
                // ScopeSpans.spans = 2
                message(out, 2, |out| encode_span(out, span));
            }
        });
    });
    out
}

fn encode_span(out: &mut Vec<u8>, span: &SpanRecord) {
    bytes(out, 1, &span.trace_id);
    bytes(out, 2, &span.span_id.to_be_bytes());
    if let Some(state) = &span.trace_state {
        string(out, 3, state);
    }
    if let Some(parent) = span.parent_span_id {
        bytes(out, 4, &parent.to_be_bytes());
    }
    string(out, 5, &span.name);
    varint_field(out, 6, SPAN_KIND_INTERNAL);
    fixed64(out, 7, span.start);
    fixed64(out, 8, span.end);
    for attribute in &span.attributes {
        key_value(out, 9, attribute);
    }
    count(out, 10, span.dropped.attributes);
    for event in &span.events {
        message(out, 11, |out| encode_event(out, event));
    }
    count(out, 12, span.dropped.events);
    for link in &span.links {
        // Span.Link: trace_id = 1, span_id = 2
        message(out, 13, |out| {
            bytes(out, 1, &link.trace_id);
            bytes(out, 2, &link.span_id.to_be_bytes());
        });
    }
    count(out, 14, span.dropped.links);
    if let Some(error) = &span.error {
        // Status: message = 2, code = 3
        message(out, 15, |out| {
            string(out, 2, error);
            varint_field(out, 3, STATUS_CODE_ERROR);
        });
    }
}

fn encode_event(out: &mut Vec<u8>, event: &SpanEvent) {
    fixed64(out, 1, event.time);
    string(out, 2, &event.name);
    for attribute in &event.attributes {
        key_value(out, 3, attribute);
    }
}

// KeyValue: key = 1, value = 2 (AnyValue: string = 1, bool = 2, int = 3, double = 4).
fn key_value(out: &mut Vec<u8>, field: u32, attribute: &Attribute) {
    message(out, field, |out| {
        string(out, 1, &attribute.key);
        message(out, 2, |out| match &attribute.value {
            AnyValue::Str(v) => string(out, 1, v),
            AnyValue::Bool(v) => varint_field(out, 2, *v as u64),
            // int64 is sent as the two's complement in ten bytes when negative.
            AnyValue::Int(v) => varint_field(out, 3, *v as u64),
            AnyValue::Double(v) => {
                tag(out, 4, FIXED64);
                out.extend_from_slice(&v.to_bits().to_le_bytes());
            }
        });
    });
}

/// A nested message: its body is written in place, then its length is put in front.
fn message(out: &mut Vec<u8>, field: u32, body: impl FnOnce(&mut Vec<u8>)) {
    tag(out, field, LEN);
    let start = out.len();
    body(out);
    let mut length = Vec::with_capacity(5);
    varint(&mut length, (out.len() - start) as u64);
    out.splice(start..start, length);
}

fn tag(out: &mut Vec<u8>, field: u32, wire: u8) {
    varint(out, u64::from(field) << 3 | u64::from(wire));
}

fn varint(out: &mut Vec<u8>, mut value: u64) {
    while value >= 0x80 {
        out.push(value as u8 | 0x80);
        value >>= 7;
    }
    out.push(value as u8);
}

fn varint_field(out: &mut Vec<u8>, field: u32, value: u64) {
    tag(out, field, VARINT);
    varint(out, value);
}

// A uint32 count, left out when zero as proto3 does.
fn count(out: &mut Vec<u8>, field: u32, n: u32) {
    if n > 0 {
        varint_field(out, field, u64::from(n));
    }
}

fn fixed64(out: &mut Vec<u8>, field: u32, value: u64) {
    tag(out, field, FIXED64);
    out.extend_from_slice(&value.to_le_bytes());
}

fn bytes(out: &mut Vec<u8>, field: u32, value: &[u8]) {
    tag(out, field, LEN);
    varint(out, value.len() as u64);
    out.extend_from_slice(value);
}

fn string(out: &mut Vec<u8>, field: u32, value: &str) {
    bytes(out, field, value.as_bytes());
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn varints_and_lengths_cross_byte_boundaries() {
        let cases: [(u64, &[u8]); 5] = [
            (0, &[0]),
            (127, &[0x7f]),
            (128, &[0x80, 0x01]),
            (300, &[0xac, 0x02]),
            (
                u64::MAX,
                &[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01],
            ),
        ];
        for (value, want) in cases {
            let mut out = Vec::new();
            varint(&mut out, value);
            assert_eq!(out, want, "{}", value);
        }
        // A body of 200 bytes takes a two-byte length, put before it.
        let mut out = Vec::new();
        message(&mut out, 1, |out| out.extend_from_slice(&[7; 200]));
        assert_eq!(&out[..3], &[0x0a, 0xc8, 0x01]);
        assert_eq!(out.len(), 203);
    }
}
