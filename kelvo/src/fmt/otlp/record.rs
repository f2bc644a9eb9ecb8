//! Finished spans as they are exported, apart from how the library's core
//! represents spans and fields.

/// A typed attribute value.
#[derive(Clone, Debug, PartialEq)]
pub(crate) enum AnyValue {
    Str(String),
    Bool(bool),
    Int(i64),
    Double(f64),
}

/// A named value of a span or an event.
#[derive(Clone, Debug, PartialEq)]
pub(crate) struct Attribute {
    pub key: String,
    pub value: AnyValue,
}

/// Something that happened inside a span.
#[derive(Clone, Debug, PartialEq)]
pub(crate) struct SpanEvent {
    pub time: u64,
    pub name: String,
    pub attributes: Vec<Attribute>,
}

/// A span this one follows from.
#[derive(Clone, Debug, PartialEq)]
pub(crate) struct Link {
    pub trace_id: [u8; 16],
    pub span_id: u64,
}

/// A closed span: ids, times in Unix nanoseconds, and what it recorded.
#[derive(Clone, Debug, PartialEq)]
pub(crate) struct SpanRecord {
    pub trace_id: [u8; 16],
    pub span_id: u64,
    pub parent_span_id: Option<u64>,
    pub trace_state: Option<String>,
    pub name: String,
    pub start: u64,
    pub end: u64,
    pub attributes: Vec<Attribute>,
    pub events: Vec<SpanEvent>,
    pub links: Vec<Link>,
    /// The error the span ended with, when it failed.
    pub error: Option<String>,
    /// What the limits left out.
    pub dropped: Dropped,
}

/// How many attributes, events and links a span had beyond [`LIMIT`].
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub(crate) struct Dropped {
    pub attributes: u32,
    pub events: u32,
    pub links: u32,
}

/// The most attributes, events and links a span keeps, each: the
/// OpenTelemetry default span limits. A span open for long cannot grow
/// without bound; what is left out is counted and sent as such.
pub(crate) const LIMIT: usize = 128;

impl SpanRecord {
    /// Sets `attribute`, replacing one of the same key.
    pub fn set(&mut self, attribute: Attribute) {
        match self.attributes.iter_mut().find(|a| a.key == attribute.key) {
            Some(kept) => kept.value = attribute.value,
            None => keep(
                &mut self.attributes,
                attribute,
                &mut self.dropped.attributes,
            ),
        }
    }

    pub fn add_event(&mut self, event: SpanEvent) {
        keep(&mut self.events, event, &mut self.dropped.events);
    }

    pub fn add_link(&mut self, link: Link) {
        keep(&mut self.links, link, &mut self.dropped.links);
    }
}

/// Adds `item` to `list` below the [`LIMIT`]; past it, counts it in `dropped`.
fn keep<T>(list: &mut Vec<T>, item: T, dropped: &mut u32) {
    match list.len() < LIMIT {
        true => list.push(item),
        false => *dropped += 1,
    }
}

/// Who sends the spans: the resource's attributes, `service.name` among them.
#[derive(Clone, Debug, PartialEq)]
pub(crate) struct Resource {
    pub attributes: Vec<Attribute>,
}

impl Attribute {
    pub fn string(key: &str, value: &str) -> Attribute {
        Attribute {
            key: key.to_string(),
            value: AnyValue::Str(value.to_string()),
        }
    }
}
