//! Every form of the span and event macros: heads, levels, names and fields.

use std::cell::Cell;

use kelvo::collect::Collector;
use kelvo::{field, subscriber, FieldValue, Level, Span};

const NAME: &str = "from_const";
const LEVEL: Level = Level::DEBUG;
const KEY: &str = "braced";

#[test]
fn heads_set_target_parent_level_and_name() {
    let (c, _guard) = Collector::scoped();
    let outer = kelvo::span!(Level::INFO, "outer");
    let _entered = outer.enter();
    let outer_id = outer.id();
    let verbose = true;
    // (made, expected name, target, parent, level)
    let cases: Vec<(Span, &str, &str, Option<kelvo::Id>, Level)> = vec![
        (
            kelvo::span!(Level::INFO, "contextual"),
            "contextual",
            module_path!(),
            outer_id,
            Level::INFO,
        ),
        (
            kelvo::span!(target: "t", Level::WARN, "targeted",),
            "targeted",
            "t",
            outer_id,
            Level::WARN,
        ),
        (
            kelvo::span!(parent: None, Level::INFO, "root"),
            "root",
            module_path!(),
            None,
            Level::INFO,
        ),
        (
            kelvo::span!(target: "t", parent: None, Level::INFO, "both", a = 1),
            "both",
            "t",
            None,
            Level::INFO,
        ),
        (
            kelvo::span!(parent: &outer, Level::INFO, "by_ref"),
            "by_ref",
            module_path!(),
            outer_id,
            Level::INFO,
        ),
        (
            kelvo::span!(parent: outer.clone(), Level::INFO, "by_value"),
            "by_value",
            module_path!(),
            outer_id,
            Level::INFO,
        ),
        (
            kelvo::span!(parent: outer.id(), Level::INFO, "by_option"),
            "by_option",
            module_path!(),
            outer_id,
            Level::INFO,
        ),
        (
            kelvo::span!(parent: outer.id().unwrap(), Level::INFO, "by_id"),
            "by_id",
            module_path!(),
            outer_id,
            Level::INFO,
        ),
        (
            kelvo::span!(parent: &outer.id().unwrap(), Level::INFO, "by_id_ref"),
            "by_id_ref",
            module_path!(),
            outer_id,
            Level::INFO,
        ),
        (
            kelvo::span!(parent: Span::none(), Level::INFO, "disabled_parent"),
            "disabled_parent",
            module_path!(),
            None,
            Level::INFO,
        ),
        (
            kelvo::span!(LEVEL, NAME),
            "from_const",
            module_path!(),
            outer_id,
            Level::DEBUG,
        ),
        (
            kelvo::span!(if verbose { Level::TRACE } else { Level::INFO }, "computed"),
            "computed",
            module_path!(),
            outer_id,
            Level::TRACE,
        ),
        (
            kelvo::span!(target: &String::from("owned"), Level::ERROR, &format!("n{}", 1)),
            "n1",
            "owned",
            outer_id,
            Level::ERROR,
        ),
        (
            kelvo::trace_span!("t"),
            "t",
            module_path!(),
            outer_id,
            Level::TRACE,
        ),
        (
            kelvo::debug_span!(target: "x", "d", a = 1),
            "d",
            "x",
            outer_id,
            Level::DEBUG,
        ),
        (
            kelvo::info_span!(parent: None, "i"),
            "i",
            module_path!(),
            None,
            Level::INFO,
        ),
        (
            kelvo::warn_span!(target: "x", parent: None, "w",),
            "w",
            "x",
            None,
            Level::WARN,
        ),
        (
            kelvo::error_span!("e"),
            "e",
            module_path!(),
            outer_id,
            Level::ERROR,
        ),
    ];
    for (span, name, target, parent, level) in cases {
        let record = c
            .spans()
            .into_iter()
            .find(|s| Some(s.id) == span.id())
            .unwrap();
        assert_eq!(
            (
                record.name.as_str(),
                record.target.as_str(),
                record.parent,
                record.level
            ),
            (name, target, parent, level),
            "span {}",
            name
        );
    }
}

struct Point {
    x: i32,
    label: &'static str,
}

impl Point {
    fn record_self(&self) -> Span {
        kelvo::span!(Level::INFO, "method", self = field::debug(&self.x), ?self.x, %self.label, self.label, self.x = 1)
    }
}

#[test]
fn field_forms_names_and_kinds() {
    let (c, _guard) = Collector::scoped();
    let (v, w) = (vec![1], "shown");
    let user = Point { x: 4, label: "p" };
    let _span = kelvo::span!(
        Level::INFO, "fields",
        a = 1, b = ?v, c = %w, ?v, %w, w,
        user.id = 5, user.x, ?user.label,
        { KEY } = true, { format!("k{}", 2) } = 2.5,
        e = field::Empty, f = ::kelvo::field::debug(&v), g = field::display(w),
        type = "t", return = 'r' as u32, self = -1, r#struct = 0, r#type.r#loop = 0,
    );
    let expected: Vec<(&str, FieldValue)> = vec![
        ("a", FieldValue::Int(1)),
        ("b", FieldValue::Debug("[1]".into())),
        ("c", FieldValue::Display("shown".into())),
        ("v", FieldValue::Debug("[1]".into())),
        ("w", FieldValue::Str("shown".into())),
        ("user.id", FieldValue::Int(5)),
        ("user.x", FieldValue::Int(4)),
        ("user.label", FieldValue::Debug("\"p\"".into())),
        ("braced", FieldValue::Bool(true)),
        ("k2", FieldValue::Float(2.5)),
        ("e", FieldValue::Empty),
        ("f", FieldValue::Debug("[1]".into())),
        ("g", FieldValue::Display("shown".into())),
        ("type", FieldValue::Str("t".into())),
        ("return", FieldValue::Uint(114)),
        ("self", FieldValue::Int(-1)),
        ("struct", FieldValue::Int(0)),
        ("type.loop", FieldValue::Int(0)),
    ];
    let span = c.span("fields");
    let got: Vec<(&str, FieldValue)> = span.fields.iter().map(|(n, v)| (n, v.clone())).collect();
    // `?v, %w, w` repeat names: the last one given wins, in the first one's place.
    assert_eq!(got, expected);

    let _method = user.record_self();
    let method = c.span("method");
    assert_eq!(method.fields.names(), ["self", "self.x", "self.label"]);
    assert_eq!(method.field("self.x"), Some(&FieldValue::Int(1)));
    assert_eq!(
        method.field("self.label"),
        Some(&FieldValue::Str("p".into()))
    );
}

#[test]
fn values_are_borrowed_not_moved() {
    let (c, _guard) = Collector::scoped();
    let owned = String::from("kept");
    let list = vec![String::from("a")];
    let _span = kelvo::span!(Level::INFO, "borrow", owned = owned, list = ?list, %owned);
    kelvo::info!(owned = owned, ?list);
    // Both are still usable here.
    assert_eq!((owned.len(), list.len()), (4, 1));
    assert_eq!(
        c.span("borrow").field("owned"),
        Some(&FieldValue::Display("kept".into()))
    );
}

#[test]
fn events_with_heads_fields_and_messages() {
    let (c, _guard) = Collector::scoped();
    let span = kelvo::info_span!("s");
    let _entered = span.enter();
    let n = 3;
    kelvo::event!(Level::INFO, "plain message");
    kelvo::event!(target: "t", Level::WARN, retries = n, "giving up after {} tries", n);
    kelvo::event!(parent: None, Level::ERROR, error = %"bad");
    kelvo::event!(target: "t", parent: &span, LEVEL, a = 1,);
    kelvo::trace!("t {}", n,);
    kelvo::debug!(target: "d", ?n);
    kelvo::info!(parent: None, n);
    kelvo::warn!(target: "w", parent: span.id(), "w");
    kelvo::error!();
    let rendered: Vec<(Level, String, bool, String)> = c
        .events()
        .iter()
        .map(|e| {
            (
                e.level,
                e.target.clone(),
                e.parent.is_some(),
                e.fields.to_string(),
            )
        })
        .collect();
    let here = module_path!().to_string();
    let expected = vec![
        (
            Level::INFO,
            here.clone(),
            true,
            "message=plain message".to_string(),
        ),
        (
            Level::WARN,
            "t".into(),
            true,
            "retries=3 message=giving up after 3 tries".into(),
        ),
        (Level::ERROR, here.clone(), false, "error=bad".into()),
        (Level::DEBUG, "t".into(), true, "a=1".into()),
        (Level::TRACE, here.clone(), true, "message=t 3".into()),
        (Level::DEBUG, "d".into(), true, "n=3".into()),
        (Level::INFO, here.clone(), false, "n=3".into()),
        (Level::WARN, "w".into(), true, "message=w".into()),
        (Level::ERROR, here, true, "".into()),
    ];
    assert_eq!(rendered, expected);
    assert!(c
        .events()
        .iter()
        .filter(|e| e.parent.is_some())
        .all(|e| e.parent == span.id()));
}

#[test]
fn unwanted_spans_and_events_evaluate_no_field() {
    let c = Collector::new().with_min_level(Level::INFO);
    let _guard = subscriber::set_default(c.clone());
    let evaluated = Cell::new(0);
    let count = || {
        evaluated.set(evaluated.get() + 1);
        1
    };
    let span = kelvo::debug_span!("quiet", n = count());
    kelvo::debug!(n = count(), "{}", count());
    assert!(span.is_disabled());
    assert_eq!(span.id(), None);
    assert_eq!(evaluated.get(), 0);

    let loud = kelvo::info_span!("loud", n = count());
    assert!(!loud.is_disabled());
    assert_eq!(evaluated.get(), 1);
    assert_eq!(c.timeline(), ["new loud"]);
}

#[test]
fn level_checks_follow_the_current_subscriber() {
    // No subscriber at all: nothing is enabled.
    assert!(!kelvo::level_enabled!(Level::ERROR));
    assert!(kelvo::span!(Level::ERROR, "nobody").is_disabled());

    let _guard = subscriber::set_default(Collector::new().with_min_level(Level::INFO));
    let cases = [
        (Level::TRACE, false),
        (Level::DEBUG, false),
        (Level::INFO, true),
        (Level::WARN, true),
        (Level::ERROR, true),
    ];
    for (level, enabled) in cases {
        assert_eq!(kelvo::level_enabled!(level), enabled, "{}", level);
        // There is no second backend: the hook always takes its else branch.
        assert!(!kelvo::if_log_enabled!(level, { true } else { false }));
    }
    let mut ran = false;
    kelvo::if_log_enabled!(Level::INFO, { ran = true });
    assert!(!ran);
}

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;

// Field values are evaluated in the caller's body, so they may return early
// with `?` or wait with `.await`, in every form, the ones `#[instrument]`
// writes included.
#[test]
fn field_values_may_use_question_mark_and_await() {
    fn parse(s: &str) -> Result<u32, std::num::ParseIntError> {
        s.parse()
    }
    fn record(s: &str) -> Result<Span, std::num::ParseIntError> {
        kelvo::info!(n = parse(s)?, "read {}", parse(s)?);
        kelvo::event!(target: "t", Level::INFO, n = ?parse(s)?);
        Ok(kelvo::span!(target: "t", Level::INFO, "parsed", n = parse(s)?))
    }
    let (c, _guard) = Collector::scoped();
    assert!(record("7").is_ok());
    assert!(record("x").is_err());
    assert_eq!(c.events().len(), 2);
    assert_eq!(c.spans().len(), 1);
    assert_eq!(c.spans()[0].fields.to_string(), "n=7");

    let waited = executor::block_on(async {
        let ready = async { 5u8 };
        kelvo::info!(n = ready.await, "waited");
        kelvo::span!(target: "t", Level::INFO, "waited", n = async { 6u8 }.await).id()
    });
    assert!(waited.is_some());
    assert_eq!(c.events()[2].fields.to_string(), "n=5 message=waited");
}
