//! Both directions installed at once: the bridge's logger in `log`, its
//! subscriber among kelvo's. Without the guard, each record would go round
//! until the stack overflows.

mod support;

use std::fmt;
use std::panic;

use kelvo::collect::Collector;
use kelvo::fanout::Fanout;
use kelvo::subscriber;
use kelvo_log::LogSubscriber;
use support::bridge;

/// A collector beside a forwarder to `log`, as this thread's subscriber.
fn both(spans: bool) -> (Collector, subscriber::DefaultGuard) {
    bridge();
    let collector = Collector::new();
    let fanout = Fanout::new()
        .with(collector.clone())
        .with(LogSubscriber::new().with_spans(spans));
    (collector, subscriber::set_default(fanout))
}

#[test]
fn each_record_arrives_once_from_either_side() {
    let (collector, _guard) = both(true);
    assert!(log::log_enabled!(log::Level::Trace));
    let span = kelvo::info_span!("round");
    let line = line!() + 2;
    span.in_scope(|| {
        log::info!("from log");
        kelvo::info!("from kelvo");
    });
    drop(span);
    assert_eq!(
        collector.timeline(),
        [
            "new round".to_string(),
            "enter round".to_string(),
            format!(
                "event INFO log.module_path=\"both_ways\" log.file=\"tests/both_ways.rs\" \
                 log.line={} message=from log",
                line
            ),
            "event INFO message=from kelvo".to_string(),
            "exit round".to_string(),
            "close round".to_string(),
        ]
    );
}

#[test]
fn the_forwarder_alone_sends_nothing_back() {
    bridge();
    let _guard = subscriber::set_default(LogSubscriber::new().with_spans(true));
    // Each goes to log's logger, the bridge, which must not hand it back.
    kelvo::info_span!("alone").in_scope(|| kelvo::warn!("once"));
    log::warn!("dropped: its only way out is back into log");
    assert!(!log::log_enabled!(log::Level::Error));
}

#[test]
fn a_panic_while_crossing_does_not_silence_the_thread() {
    struct Boom;
    impl fmt::Display for Boom {
        fn fmt(&self, _: &mut fmt::Formatter<'_>) -> fmt::Result {
            panic!("boom")
        }
    }
    let (collector, _guard) = both(false);
    let hook = panic::take_hook();
    panic::set_hook(Box::new(|_| {}));
    let result = panic::catch_unwind(|| log::info!("{}", Boom));
    panic::set_hook(hook);
    assert!(result.is_err());
    log::info!("after");
    let events = collector.events();
    assert_eq!(events.len(), 1);
    assert_eq!(
        events[0].fields.get("message").unwrap().to_string(),
        "after"
    );
}
