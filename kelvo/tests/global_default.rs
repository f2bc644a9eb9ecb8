//! The process-wide default subscriber (its own test process: it is set once).

use kelvo::collect::Collector;
use kelvo::{info_span, subscriber};

#[test]
fn the_global_default_serves_every_thread_unless_a_scope_overrides_it() {
    let global = Collector::new();
    subscriber::set_global_default(global.clone()).unwrap();
    assert!(subscriber::set_global_default(Collector::new()).is_err());

    std::thread::spawn(|| drop(info_span!("on_a_thread")))
        .join()
        .unwrap();
    let scoped = Collector::new();
    subscriber::with_default(scoped.clone(), || drop(info_span!("scoped")));
    drop(info_span!("here"));

    let names = |c: &Collector| c.spans().into_iter().map(|s| s.name).collect::<Vec<_>>();
    assert_eq!(names(&global), ["on_a_thread", "here"]);
    assert_eq!(names(&scoped), ["scoped"]);
}
