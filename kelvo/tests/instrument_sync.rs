//! `#[instrument]` on synchronous functions, compiled by rustc and run: what
//! each argument makes the span and the events record.

#[allow(dead_code)]
#[path = "support/values.rs"]
mod values;

use std::sync::Arc;

use kelvo::collect::{Collector, EventRecord};
use kelvo::{instrument, FieldValue, Id, Level, Span};
use values::{debug, display, fields, text};

fn last_event(c: &Collector) -> EventRecord {
    c.events().pop().expect("an event")
}

#[instrument]
fn add(a: u32, b: u32) -> u32 {
    kelvo::info!("adding");
    a + b
}

#[test]
fn a_plain_function_records_its_arguments_and_runs_inside_its_span() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(add(2, 3), 5);
    let span = c.span("add");
    assert_eq!(
        (span.level, span.target.as_str(), span.parent),
        (Level::INFO, module_path!(), None)
    );
    assert_eq!(
        fields(&span),
        [
            ("a".into(), FieldValue::Uint(2)),
            ("b".into(), FieldValue::Uint(3))
        ]
    );
    assert_eq!(
        c.timeline(),
        [
            "new add",
            "enter add",
            "event INFO message=adding",
            "exit add",
            "close add"
        ]
    );
    assert_eq!(c.events()[0].parent, Some(span.id));
}

const CHOSEN_NAME: &str = "chosen";
const CHOSEN_TARGET: &str = "app::chosen";
const CHOSEN_LEVEL: Level = Level::WARN;

#[instrument(name = "custom", target = "app::db", level = "debug")]
fn named() {}
#[instrument("bare_name", level = "Trace")]
fn bare_name() {}
#[instrument(name = CHOSEN_NAME, target = CHOSEN_TARGET, level = CHOSEN_LEVEL)]
fn from_consts() {}
#[instrument(level = Level::ERROR)]
fn level_path() {}
#[instrument(level = 4)]
fn level_number() {}
#[instrument(level = "INFO", skip_all)]
fn level_upper() {}

#[test]
fn name_target_and_level_arguments() {
    let (c, _guard) = Collector::scoped();
    named();
    bare_name();
    from_consts();
    level_path();
    level_number();
    level_upper();
    let got: Vec<(String, String, Level)> = c
        .spans()
        .into_iter()
        .map(|s| (s.name, s.target, s.level))
        .collect();
    let here = module_path!().to_string();
    let want = vec![
        ("custom".to_string(), "app::db".to_string(), Level::DEBUG),
        ("bare_name".into(), here.clone(), Level::TRACE),
        ("chosen".into(), "app::chosen".into(), Level::WARN),
        ("level_path".into(), here.clone(), Level::ERROR),
        ("level_number".into(), here.clone(), Level::WARN),
        ("level_upper".into(), here, Level::INFO),
    ];
    assert_eq!(got, want);
}

#[instrument(parent = None)]
fn root() {}
#[instrument(parent = parent, skip(parent))]
fn child_of(parent: &Span) {}
#[instrument(parent = parent_id, skip_all)]
fn child_of_id(parent_id: Option<Id>) {}
#[instrument(follows_from = causes, skip(causes))]
fn caused(causes: &[Id]) {}
#[instrument]
fn contextual() {}

#[test]
fn parents_and_causes() {
    let (c, _guard) = Collector::scoped();
    let outer = kelvo::info_span!("outer");
    let other = kelvo::info_span!("other");
    outer.in_scope(|| {
        root();
        contextual();
        child_of(&other);
        child_of_id(other.id());
        caused(&[other.id().unwrap(), outer.id().unwrap()]);
    });
    let parent_name = |name: &str| c.name_of(c.span(name).parent);
    assert_eq!(parent_name("root"), None);
    assert_eq!(parent_name("contextual").as_deref(), Some("outer"));
    assert_eq!(parent_name("child_of").as_deref(), Some("other"));
    assert_eq!(parent_name("child_of_id").as_deref(), Some("other"));
    assert_eq!(
        c.span("caused").follows_from,
        vec![other.id().unwrap(), outer.id().unwrap()]
    );
    assert!(fields(&c.span("child_of")).is_empty());
}

#[derive(Debug)]
struct User {
    id: u64,
    name: String,
}

#[instrument(fields(extra = 5, shown = %user.name, ?user.id, later, pending, %kind, user.tag = "t", { KEY } = 1,))]
fn with_fields(user: &User, kind: &str) {
    Span::current().record("later", true);
}
const KEY: &str = "braced";

#[instrument(fields(n = n * 2, len = items.len(), first = ?items.first()), skip(items))]
fn computed(n: u8, items: Vec<u8>) {}

#[instrument(skip(b, d), fields(b.len = b.len()))]
fn skipping(a: u8, b: String, c: bool, d: Vec<u8>) {
    let _ = (a, b, c, d);
}

#[instrument(skip_all, fields(total = a + 1))]
fn skipping_all(a: u8, b: u8) -> u8 {
    a + b
}

#[test]
fn user_fields_override_skip_and_compute() {
    let (c, _guard) = Collector::scoped();
    let user = User {
        id: 7,
        name: "ann".into(),
    };
    with_fields(&user, "admin");
    computed(4, vec![9]);
    skipping(1, "xy".into(), true, vec![]);
    skipping_all(1, 2);
    let expected: Vec<(&str, Vec<(String, FieldValue)>)> = vec![
        (
            "with_fields",
            vec![
                // `%kind` names the parameter again: the user field replaces it.
                ("user".into(), debug("User { id: 7, name: \"ann\" }")),
                ("extra".into(), FieldValue::Int(5)),
                ("shown".into(), display("ann")),
                ("user.id".into(), debug("7")),
                ("later".into(), FieldValue::Bool(true)),
                ("pending".into(), FieldValue::Empty),
                ("kind".into(), display("admin")),
                ("user.tag".into(), text("t")),
                ("braced".into(), FieldValue::Int(1)),
            ],
        ),
        // `n` is given again as a user field, so the parameter is not recorded.
        (
            "computed",
            vec![
                ("n".into(), FieldValue::Uint(8)),
                ("len".into(), FieldValue::Uint(1)),
                ("first".into(), debug("Some(9)")),
            ],
        ),
        (
            "skipping",
            vec![
                ("a".into(), FieldValue::Uint(1)),
                ("c".into(), FieldValue::Bool(true)),
                ("b.len".into(), FieldValue::Uint(2)),
            ],
        ),
        ("skipping_all", vec![("total".into(), FieldValue::Uint(2))]),
    ];
    for (name, want) in expected {
        assert_eq!(fields(&c.span(name)), want, "span {}", name);
    }
}

#[derive(Debug, PartialEq)]
struct Oops;

impl std::fmt::Display for Oops {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("oops (shown)")
    }
}

type Out = Result<u8, Oops>;

#[instrument(err)]
fn err_default(fail: bool) -> Out {
    if fail {
        Err(Oops)
    } else {
        Ok(1)
    }
}
#[instrument(err(Debug))]
fn err_debug(fail: bool) -> Out {
    if fail {
        Err(Oops)
    } else {
        Ok(1)
    }
}
#[instrument(err(level = "warn", Display), target = "t")]
fn err_warn(fail: bool) -> Out {
    if fail {
        Err(Oops)
    } else {
        Ok(1)
    }
}
#[instrument(ret, level = "debug")]
fn ret_default(fail: bool) -> Out {
    if fail {
        Err(Oops)
    } else {
        Ok(1)
    }
}
#[instrument(ret(Display))]
fn ret_display(n: u8) -> u8 {
    n
}
#[instrument(ret(level = "trace"))]
fn ret_trace(n: u8) -> u8 {
    n
}
#[instrument(err, ret(Debug, level = 5))]
fn both(fail: bool) -> Out {
    if fail {
        Err(Oops)
    } else {
        Ok(2)
    }
}
#[instrument(ret)]
fn early_return(n: u8) -> u8 {
    if n > 1 {
        return n * 10;
    }
    n
}

#[test]
fn result_events_have_their_levels_and_formats() {
    let (c, _guard) = Collector::scoped();
    let here = module_path!();
    // (call and what it returns, the event: level, target, field, value)
    type Case<'a> = (
        &'a dyn Fn() -> String,
        &'a str,
        Option<(Level, &'a str, &'a str, FieldValue)>,
    );
    let cases: Vec<Case> = vec![
        (&|| format!("{:?}", err_default(false)), "Ok(1)", None),
        (
            &|| format!("{:?}", err_default(true)),
            "Err(Oops)",
            Some((Level::ERROR, here, "error", display("oops (shown)"))),
        ),
        (
            &|| format!("{:?}", err_debug(true)),
            "Err(Oops)",
            Some((Level::ERROR, here, "error", debug("Oops"))),
        ),
        (
            &|| format!("{:?}", err_warn(true)),
            "Err(Oops)",
            Some((Level::WARN, "t", "error", display("oops (shown)"))),
        ),
        (
            &|| format!("{:?}", ret_default(true)),
            "Err(Oops)",
            Some((Level::DEBUG, here, "return", debug("Err(Oops)"))),
        ),
        (
            &|| format!("{:?}", ret_display(3)),
            "3",
            Some((Level::INFO, here, "return", display("3"))),
        ),
        (
            &|| format!("{:?}", ret_trace(3)),
            "3",
            Some((Level::TRACE, here, "return", debug("3"))),
        ),
        (
            &|| format!("{:?}", both(false)),
            "Ok(2)",
            Some((Level::ERROR, here, "return", debug("2"))),
        ),
        (
            &|| format!("{:?}", both(true)),
            "Err(Oops)",
            Some((Level::ERROR, here, "error", display("oops (shown)"))),
        ),
        (
            &|| format!("{:?}", early_return(4)),
            "40",
            Some((Level::INFO, here, "return", debug("40"))),
        ),
    ];
    for (i, (call, returned, want)) in cases.into_iter().enumerate() {
        let before = c.events().len();
        assert_eq!(call(), returned, "case {}", i);
        let events = c.events();
        let got = events[before..].iter().map(|e: &EventRecord| {
            let (name, value) = e.fields.iter().next().expect("one field");
            (e.level, e.target.clone(), name.to_string(), value.clone())
        });
        let want = want.map(|(l, t, n, v)| (l, t.to_string(), n.to_string(), v));
        assert_eq!(
            got.collect::<Vec<_>>(),
            want.into_iter().collect::<Vec<_>>(),
            "case {}",
            i
        );
    }
    // The events are emitted inside the function's span.
    let event = last_event(&c);
    assert_eq!(event.parent, Some(c.spans().last().unwrap().id));
}

#[test]
fn a_filtered_level_makes_no_span_but_an_enabled_event_still_fires() {
    let c = Collector::new().with_min_level(Level::ERROR);
    let _guard = kelvo::subscriber::set_default(c.clone());
    assert_eq!(err_default(true), Err(Oops));
    assert_eq!(add(1, 1), 2);
    assert!(c.spans().is_empty());
    let event = last_event(&c);
    assert_eq!((event.level, event.parent), (Level::ERROR, None));
    assert_eq!(
        c.events().len(),
        1,
        "the INFO message inside `add` is filtered"
    );
}

#[derive(Debug, Clone, Copy, PartialEq)]
struct Point {
    x: i32,
    y: i32,
}

#[instrument]
fn patterns(
    (a, b): (u8, u8),
    Point { x, y: height }: Point,
    &r: &u8,
    _: u8,
    [s0, _]: [u8; 2],
    mut m: u8,
) -> i32 {
    m += 1;
    x + height + i32::from(a + b + r + s0 + m)
}

#[instrument(skip(a))]
fn skip_in_pattern((a, b): (u8, u8)) -> u8 {
    a + b
}

#[test]
fn parameter_patterns_record_their_bindings() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(
        patterns((1, 2), Point { x: 3, y: 4 }, &5, 6, [7, 8], 9),
        3 + 4 + 1 + 2 + 5 + 7 + 10
    );
    assert_eq!(
        fields(&c.span("patterns")),
        [
            ("a".into(), debug("1")),
            ("b".into(), debug("2")),
            ("x".into(), debug("3")),
            ("height".into(), debug("4")),
            ("r".into(), FieldValue::Uint(5)),
            ("m".into(), FieldValue::Uint(9)),
        ]
    );
    assert_eq!(skip_in_pattern((1, 2)), 3);
    assert_eq!(
        fields(&c.span("skip_in_pattern")),
        [("b".into(), debug("2"))]
    );
}

#[derive(Debug, Clone)]
struct Counter {
    count: u32,
}

impl Counter {
    #[instrument]
    fn by_ref(&self) -> u32 {
        self.count
    }
    #[instrument(skip(self), fields(before = self.count))]
    fn by_mut(&mut self, by: u32) {
        self.count += by;
    }
    #[instrument(fields(kind = std::any::type_name::<Self>(), count = self.count))]
    fn by_value(self) -> u32 {
        self.count
    }
    #[instrument(ret)]
    fn by_mut_value(mut self) -> Self {
        self.count *= 2;
        self
    }
    #[instrument]
    fn boxed(self: Box<Self>) -> u32 {
        self.count
    }
    #[instrument(skip_all)]
    fn shared(self: Arc<Self>) -> u32 {
        self.count
    }
    #[instrument]
    fn make(count: u32) -> Self {
        Self { count }
    }
}

#[test]
fn methods_with_every_receiver() {
    let (c, _guard) = Collector::scoped();
    let mut counter = Counter::make(1);
    assert_eq!(counter.by_ref(), 1);
    counter.by_mut(2);
    assert_eq!(counter.clone().by_value(), 3);
    assert_eq!(counter.clone().by_mut_value().count, 6);
    assert_eq!(Box::new(counter.clone()).boxed(), 3);
    assert_eq!(Arc::new(counter).shared(), 3);
    let cases: Vec<(&str, Vec<(String, FieldValue)>)> = vec![
        ("make", vec![("count".into(), FieldValue::Uint(1))]),
        (
            "by_ref",
            vec![("self".into(), debug("Counter { count: 1 }"))],
        ),
        (
            "by_mut",
            vec![
                ("by".into(), FieldValue::Uint(2)),
                ("before".into(), FieldValue::Uint(1)),
            ],
        ),
        (
            "by_value",
            vec![
                ("self".into(), debug("Counter { count: 3 }")),
                ("kind".into(), text("instrument_sync::Counter")),
                ("count".into(), FieldValue::Uint(3)),
            ],
        ),
        (
            "by_mut_value",
            vec![("self".into(), debug("Counter { count: 3 }"))],
        ),
        (
            "boxed",
            vec![("self".into(), debug("Counter { count: 3 }"))],
        ),
        ("shared", vec![]),
    ];
    for (name, want) in cases {
        assert_eq!(fields(&c.span(name)), want, "span {}", name);
    }
    let ret = last_event(&c);
    assert_eq!(ret.field("return"), Some(&debug("Counter { count: 6 }")));
    assert_eq!(ret.parent, Some(c.span("by_mut_value").id));
}

#[instrument(ret)]
fn generic<T: std::fmt::Debug + Clone, const N: usize>(
    items: [T; N],
    extra: impl Into<String> + std::fmt::Debug,
) -> Vec<T>
where
    [T; N]: std::fmt::Debug,
{
    let _ = extra.into();
    items.to_vec()
}

#[instrument]
fn iterator(n: u8) -> impl Iterator<Item = u8> {
    0..n
}

#[instrument(ret)]
fn nested_impl(n: u8) -> (u8, Option<impl std::fmt::Debug>) {
    (n, Some(n))
}

#[instrument]
fn r#type(r#in: u8) -> u8 {
    r#in
}

#[test]
fn generics_impl_trait_returns_and_raw_names() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(generic([1u8, 2], "x"), vec![1, 2]);
    assert_eq!(iterator(3).sum::<u8>(), 3);
    assert_eq!(format!("{:?}", nested_impl(4)), "(4, Some(4))");
    assert_eq!(r#type(5), 5);
    assert_eq!(c.span("generic").field("items"), Some(&debug("[1, 2]")));
    assert_eq!(c.span("generic").field("extra"), Some(&debug("\"x\"")));
    assert_eq!(c.span("iterator").field("n"), Some(&FieldValue::Uint(3)));
    assert_eq!(c.span("r#type").field("in"), Some(&FieldValue::Uint(5)));
    assert_eq!(last_event(&c).field("return"), Some(&debug("(4, Some(4))")));
}

#[allow(dead_code)]
#[instrument]
fn never_returns(code: u8) -> ! {
    panic!("gave up with {}", code)
}

#[test]
fn a_diverging_function_compiles_and_its_span_closes_on_unwind() {
    let (c, _guard) = Collector::scoped();
    let unwound = std::panic::catch_unwind(|| never_returns(3));
    assert!(unwound.is_err());
    let span = c.span("never_returns");
    assert_eq!(span.field("code"), Some(&FieldValue::Uint(3)));
    assert!(span.closed);
}

// Borrows returned from the body under `err` and `ret`: the body's closure is
// called once, so a reborrow of a captured `&mut self` may leave it, as it may
// leave the same function without the attribute.
#[derive(Debug)]
struct Tally {
    n: u32,
}

impl Tally {
    #[instrument(ret)]
    fn first_mut(&mut self) -> &mut u32 {
        &mut self.n
    }

    #[instrument(ret(Display), skip(self))]
    fn first(&self) -> &u32 {
        &self.n
    }

    // `?` and an early `return` leave the closure, not the function: the events still follow.
    #[instrument(err, ret)]
    fn bump(&mut self, by: &str) -> Result<&mut u32, std::num::ParseIntError> {
        let k: u32 = by.parse()?;
        if k == 0 {
            return Ok(&mut self.n);
        }
        self.n += k;
        Ok(&mut self.n)
    }

    #[instrument(err(Debug))]
    fn positive(&self) -> Result<&u32, &'static str> {
        if self.n == 0 {
            return Err("zero");
        }
        Ok(&self.n)
    }
}

#[test]
fn borrows_of_the_receiver_are_returned_through_err_and_ret() {
    let (c, _guard) = Collector::scoped();
    let mut tally = Tally { n: 0 };
    assert_eq!(tally.positive(), Err("zero"));
    *tally.first_mut() += 2;
    assert_eq!(*tally.first(), 2);
    assert_eq!(
        tally.bump("x").map(|n| *n),
        Err("x".parse::<u32>().unwrap_err())
    );
    assert_eq!(tally.bump("0").map(|n| *n), Ok(2));
    *tally.bump("3").unwrap() += 1;
    assert_eq!(tally.positive(), Ok(&6));

    let recorded: Vec<(String, FieldValue)> = c
        .events()
        .iter()
        .map(|e| {
            let (name, value) = e.fields.iter().next().unwrap();
            (name.to_string(), value.clone())
        })
        .collect();
    let expected = [
        ("error", debug("\"zero\"")),
        ("return", debug("0")),
        ("return", display("2")),
        ("error", display("invalid digit found in string")),
        ("return", debug("2")),
        ("return", debug("5")),
    ];
    let expected: Vec<(String, FieldValue)> = expected
        .iter()
        .map(|(n, v)| (n.to_string(), v.clone()))
        .collect();
    assert_eq!(recorded, expected);
    assert_eq!(
        c.span("first_mut").field("self"),
        Some(&debug("Tally { n: 0 }"))
    );
}
