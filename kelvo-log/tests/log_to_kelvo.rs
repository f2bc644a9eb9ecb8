//! Records made with `log`'s macros, as the kelvo events they become.

mod support;

use kelvo::collect::{Collector, EventRecord};
use kelvo::filter::{Filter, WithFilter};
use kelvo::{info_span, subscriber, FieldValue, Level};
use support::bridge;

fn text(event: &EventRecord, name: &str) -> Option<String> {
    event.fields.get(name).map(|value| match value {
        FieldValue::Str(s) | FieldValue::Display(s) | FieldValue::Debug(s) => s.clone(),
        other => other.to_string(),
    })
}

#[test]
fn records_arrive_with_every_attribute_under_the_current_span() {
    bridge();
    let (collector, _guard) = Collector::scoped();
    let span = info_span!("request", id = 7);
    let mut lines = Vec::new();
    span.in_scope(|| {
        let n = 3;
        log::error!(target: "app::db", "lost {} rows", n);
        lines.push(line!());
        log::warn!(target: "app::db", "slow");
        lines.push(line!());
        log::info!("default target");
        lines.push(line!());
        log::debug!(target: "", "empty target");
        lines.push(line!());
        log::trace!(target: "app::db", "{:?}", Some("x"));
        lines.push(line!());
    });
    log::info!(target: "app", "outside");
    let want = [
        ("app::db", Level::ERROR, "lost 3 rows"),
        ("app::db", Level::WARN, "slow"),
        (module_path!(), Level::INFO, "default target"),
        ("", Level::DEBUG, "empty target"),
        ("app::db", Level::TRACE, "Some(\"x\")"),
    ];
    let events = collector.events();
    assert_eq!(events.len(), want.len() + 1, "{:?}", events);
    for ((event, (target, level, message)), line) in events.iter().zip(want).zip(lines) {
        assert_eq!((event.target.as_str(), event.level), (target, level));
        assert_eq!(event.parent, span.id());
        assert_eq!(text(event, "message").as_deref(), Some(message));
        assert_eq!(
            text(event, kelvo_log::MODULE_PATH).as_deref(),
            Some(module_path!())
        );
        assert_eq!(text(event, kelvo_log::FILE).as_deref(), Some(file!()));
        // The macro call is the line before the one that took `line!()`.
        assert_eq!(
            event.fields.get(kelvo_log::LINE),
            Some(&FieldValue::Uint(u128::from(line - 1)))
        );
        assert_eq!(event.fields.names().last(), Some(&"message"));
    }
    assert_eq!(events[5].parent, None);
}

#[test]
fn a_record_without_a_location_has_only_its_message() {
    bridge();
    let (collector, _guard) = Collector::scoped();
    log::logger().log(
        &log::Record::builder()
            .level(log::Level::Info)
            .target("handmade")
            .args(format_args!("no {}", "where"))
            .build(),
    );
    let events = collector.events();
    assert_eq!(events.len(), 1);
    assert_eq!(events[0].fields.names(), ["message"]);
    assert_eq!(text(&events[0], "message").as_deref(), Some("no where"));
}

#[test]
fn the_current_subscriber_decides_what_is_kept() {
    bridge();
    let collector = Collector::new();
    let filter: Filter = "warn,db=debug,noisy=off".parse().unwrap();
    let _guard = subscriber::set_default(collector.clone().with_filter(filter));
    // What `log_enabled!` answers is what the subscriber would keep.
    let asked = [
        ("db", log::Level::Debug, true),
        ("db::pool", log::Level::Trace, false),
        ("web", log::Level::Info, false),
        ("web", log::Level::Warn, true),
        ("noisy", log::Level::Error, false),
    ];
    for (target, level, want) in asked {
        assert_eq!(
            log::log_enabled!(target: target, level),
            want,
            "{} {}",
            target,
            level
        );
    }
    log::debug!(target: "db::pool", "kept");
    log::trace!(target: "db::pool", "dropped");
    log::info!(target: "web", "dropped");
    log::error!(target: "noisy", "dropped");
    let kept: Vec<Option<String>> = collector
        .events()
        .iter()
        .map(|e| text(e, "message"))
        .collect();
    assert_eq!(kept, [Some("kept".to_string())]);
}

#[test]
fn a_record_from_another_thread_goes_to_that_threads_subscriber() {
    bridge();
    let (here, _guard) = Collector::scoped();
    let there = std::thread::spawn(|| {
        let (there, _guard) = Collector::scoped();
        info_span!("worker").in_scope(|| log::info!("from the worker"));
        there
    })
    .join()
    .unwrap();
    assert!(here.events().is_empty());
    let events = there.events();
    assert_eq!(events.len(), 1);
    assert_eq!(events[0].parent, Some(there.span("worker").id));
}
