//! `#[instrument]` on asynchronous functions and on functions that return
//! a future they build (every wrapper shape), compiled by rustc and run.

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;
#[allow(dead_code)]
#[path = "support/values.rs"]
mod values;

use std::future::Future;
use std::pin::Pin;

use executor::{block_on, join, yield_now};
use kelvo::collect::Collector;
use kelvo::{instrument, FieldValue, Instrument, Level, Span};
use values::{debug, fields};

#[instrument]
async fn leaf(n: u32) -> u32 {
    yield_now().await;
    kelvo::info!(n);
    n + 1
}

#[instrument(ret, fields(doubled = n * 2))]
async fn middle(n: u32) -> u32 {
    leaf(n).await + leaf(n + 10).await
}

#[test]
fn async_functions_enter_their_span_on_every_poll() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(block_on(middle(1)), 2 + 12);
    let middle = c.span("middle");
    assert_eq!(
        fields(&middle),
        [
            ("n".into(), FieldValue::Uint(1)),
            ("doubled".into(), FieldValue::Uint(2))
        ]
    );
    let leaves: Vec<_> = c.spans().into_iter().filter(|s| s.name == "leaf").collect();
    assert!(leaves.iter().all(|s| s.parent == Some(middle.id)));
    assert_eq!(
        c.timeline(),
        [
            "new middle",
            "enter middle",
            "new leaf",
            "enter leaf",
            "exit leaf",
            "exit middle",
            "enter middle",
            "enter leaf",
            "event INFO n=1",
            "exit leaf",
            "close leaf",
            "new leaf",
            "enter leaf",
            "exit leaf",
            "exit middle",
            "enter middle",
            "enter leaf",
            "event INFO n=11",
            "exit leaf",
            "close leaf",
            "event INFO return=14",
            "exit middle",
            "close middle",
        ]
    );
}

#[derive(Debug, PartialEq)]
struct Refused(&'static str);

impl std::fmt::Display for Refused {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "refused: {}", self.0)
    }
}

#[instrument(err, level = "debug")]
async fn fallible(fail: bool) -> Result<u8, Refused> {
    yield_now().await;
    if fail {
        Err(Refused("no"))
    } else {
        Ok(1)
    }
}

#[instrument(err(Debug, level = "warn"), ret(Display))]
async fn fallible_both(fail: bool) -> Result<u8, Refused> {
    if fail {
        Err(Refused("never"))
    } else {
        Ok(2)
    }
}

#[test]
fn async_result_events() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(block_on(fallible(false)), Ok(1));
    assert!(c.events().is_empty());
    assert_eq!(block_on(fallible(true)), Err(Refused("no")));
    assert_eq!(block_on(fallible_both(false)), Ok(2));
    assert_eq!(block_on(fallible_both(true)), Err(Refused("never")));
    let got: Vec<(Level, String)> = c
        .events()
        .iter()
        .map(|e| (e.level, e.fields.to_string()))
        .collect();
    let want = [
        (Level::ERROR, "error=refused: no"),
        (Level::INFO, "return=2"),
        (Level::WARN, "error=Refused(\"never\")"),
    ];
    assert_eq!(got, want.map(|(l, t)| (l, t.to_string())));
    let kinds: Vec<FieldValue> = c
        .events()
        .iter()
        .map(|e| e.fields.iter().next().unwrap().1.clone())
        .collect();
    assert!(matches!(kinds[0], FieldValue::Display(_)) && matches!(kinds[2], FieldValue::Debug(_)));
    assert!(c.events().iter().all(|e| e.parent.is_some()));
}

#[test]
fn a_filtered_async_function_runs_without_its_span() {
    let c = Collector::new().with_min_level(Level::INFO);
    let _guard = kelvo::subscriber::set_default(c.clone());
    // `fallible` is at DEBUG: no span, but its ERROR event still fires.
    assert_eq!(block_on(fallible(true)), Err(Refused("no")));
    assert!(c.spans().is_empty());
    assert_eq!(c.timeline(), ["event ERROR error=refused: no"]);
}

// The shapes of functions that build a future and return it.

#[instrument(fields(shape = "block"))]
fn returns_async_block(n: u8) -> impl Future<Output = u8> {
    let offset = 1;
    async move {
        yield_now().await;
        kelvo::info!("in block");
        n + offset
    }
}

#[instrument(ret)]
fn returns_boxed_block(n: u8) -> Pin<Box<dyn Future<Output = u8> + Send>> {
    Box::pin(async move {
        yield_now().await;
        n * 2
    })
}

#[instrument(err)]
fn returns_boxed_call(n: u8) -> Pin<Box<dyn Future<Output = Result<u8, Refused>>>> {
    async fn inner(n: u8) -> Result<u8, Refused> {
        yield_now().await;
        if n == 0 {
            Err(Refused("zero"))
        } else {
            Ok(n)
        }
    }
    Box::pin(inner(n))
}

#[test]
fn wrapper_shapes_instrument_the_returned_future() {
    let (c, _guard) = Collector::scoped();
    let future = returns_async_block(2);
    // The span belongs to the future: it is made when the future first runs.
    assert!(c.timeline().is_empty());
    assert_eq!(block_on(future), 3);
    let block = c.span("returns_async_block");
    assert_eq!(
        fields(&block),
        [
            ("n".into(), FieldValue::Uint(2)),
            ("shape".into(), FieldValue::Str("block".into()))
        ]
    );
    assert_eq!(c.events()[0].parent, Some(block.id));

    assert_eq!(block_on(returns_boxed_block(4)), 8);
    assert_eq!(c.events().pop().unwrap().field("return"), Some(&debug("8")));

    assert_eq!(block_on(returns_boxed_call(0)), Err(Refused("zero")));
    let call = c.span("returns_boxed_call");
    assert_eq!(fields(&call), [("n".into(), FieldValue::Uint(0))]);
    let event = c.events().pop().unwrap();
    assert_eq!((event.parent, event.level), (Some(call.id), Level::ERROR));
    assert!(c.spans().iter().all(|s| s.closed));
}

// What generators of async trait methods produce: the method returns a boxed
// call of an inner `async fn` that takes the receiver as `_self`.

#[derive(Debug)]
struct Store {
    name: String,
}

trait Lookup {
    fn lookup<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + 'a>>;
}

impl Lookup for Store {
    #[instrument(
        ret,
        fields(store = self.name.as_str(), kind = std::any::type_name::<Self>(), size = std::mem::size_of::<Self>())
    )]
    fn lookup<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + 'a>> {
        async fn run(_self: &Store, key: u32) -> Option<String> {
            yield_now().await;
            kelvo::info!(key);
            Some(format!("{}:{}", _self.name, key))
        }
        Box::pin(run(self, key))
    }
}

impl Store {
    #[instrument(skip(self))]
    fn skipping_receiver<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + 'a>> {
        async fn run(_self: &Store, key: u32) -> u32 {
            key + _self.name.len() as u32
        }
        Box::pin(run(self, key))
    }

    #[instrument]
    async fn plain_method(&self, n: u8) -> usize {
        self.name.len() + usize::from(n)
    }
}

#[test]
fn generated_trait_methods_record_self_and_resolve_self_types() {
    let (c, _guard) = Collector::scoped();
    let store = Store { name: "db".into() };
    assert_eq!(block_on(store.lookup(7)), Some("db:7".to_string()));
    let span = c.span("lookup");
    assert_eq!(
        fields(&span),
        [
            ("self".into(), debug("Store { name: \"db\" }")),
            ("key".into(), FieldValue::Uint(7)),
            ("store".into(), FieldValue::Str("db".into())),
            (
                "kind".into(),
                FieldValue::Str("instrument_async::Store".into())
            ),
            (
                "size".into(),
                FieldValue::Uint(std::mem::size_of::<Store>() as u128)
            ),
        ]
    );
    let events = c.events();
    assert_eq!(
        events[0].parent,
        Some(span.id),
        "the inner future runs inside the span"
    );
    assert_eq!(events[1].field("return"), Some(&debug("Some(\"db:7\")")));

    assert_eq!(block_on(store.skipping_receiver(1)), 3);
    assert_eq!(
        fields(&c.span("skipping_receiver")),
        [("key".into(), FieldValue::Uint(1))]
    );

    assert_eq!(block_on(store.plain_method(1)), 3);
    assert_eq!(
        c.span("plain_method").field("self"),
        Some(&debug("Store { name: \"db\" }"))
    );
}

#[test]
fn interleaved_async_calls_keep_their_own_parents() {
    let (c, _guard) = Collector::scoped();
    let outer = kelvo::info_span!("outer");
    let both = join(leaf(1), returns_async_block(5)).instrument(outer.clone());
    assert_eq!(block_on(both), (2, 6));
    let parents: Vec<Option<String>> = c.events().iter().map(|e| c.name_of(e.parent)).collect();
    assert_eq!(
        parents,
        [
            Some("leaf".to_string()),
            Some("returns_async_block".to_string())
        ]
    );
    assert_eq!(c.name_of(c.span("leaf").parent).as_deref(), Some("outer"));
    assert_eq!(
        c.name_of(c.span("returns_async_block").parent).as_deref(),
        Some("outer")
    );
    assert!(Span::current().is_disabled());
}
