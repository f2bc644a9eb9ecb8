//! The packaged macro expands, its engine runs, and the generated code
//! reports to a subscriber.

use kelvo::collect::Collector;
use kelvo::FieldValue;
use kelvo_package_sample::login;

#[test]
fn an_instrumented_function_reports_its_span_and_events() {
    let (c, _guard) = Collector::scoped();
    assert_eq!(login("ann", "secret", 2), Ok(14));
    assert_eq!(login("bob", "", 1), Err("empty password".into()));
    let fields: Vec<Vec<(String, FieldValue)>> = c
        .spans()
        .iter()
        .map(|s| {
            s.fields
                .iter()
                .map(|(n, v)| (n.to_string(), v.clone()))
                .collect()
        })
        .collect();
    assert_eq!(
        fields,
        [
            [
                ("user".into(), FieldValue::Str("ann".into())),
                ("attempt".into(), FieldValue::Uint(2))
            ],
            [
                ("user".into(), FieldValue::Str("bob".into())),
                ("attempt".into(), FieldValue::Uint(1))
            ],
        ]
    );
    fn call(outcome: &str) -> [&str; 6] {
        [
            "new login",
            "enter login",
            "event INFO message=checking",
            outcome,
            "exit login",
            "close login",
        ]
    }
    assert_eq!(
        c.timeline(),
        [
            call("event INFO return=14"),
            call("event ERROR error=empty password")
        ]
        .concat()
    );
}
