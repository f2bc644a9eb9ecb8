//! kelvo events as Debian's `env_logger` prints them.

use std::io::{self, Write};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::{Mutex, Once};

use kelvo::{field, subscriber, Level};
use kelvo_log::LogSubscriber;

/// Everything env_logger writes, in order.
static WRITTEN: Mutex<Vec<u8>> = Mutex::new(Vec::new());

struct Captured;

impl Write for Captured {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        WRITTEN.lock().unwrap().extend_from_slice(bytes);
        Ok(bytes.len())
    }

    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

/// Installs env_logger, writing to [`WRITTEN`], before a test installs its
/// subscriber: kelvo asks that subscriber once which levels it wants.
fn install_env_logger() {
    static INIT: Once = Once::new();
    INIT.call_once(|| {
        env_logger::Builder::new()
            .parse_filters("warn,filtered=info,shown=trace,spans=trace")
            .format_timestamp(None)
            .target(env_logger::Target::Pipe(Box::new(Captured)))
            .init();
    });
}

/// The lines env_logger has written for targets under `prefix`: each test
/// uses its own, as the tests of this file share the one logger.
fn lines(prefix: &str) -> Vec<String> {
    let text = String::from_utf8(WRITTEN.lock().unwrap().clone()).unwrap();
    text.lines()
        .filter(|line| {
            line.split_whitespace()
                .nth(1)
                .map_or(false, |t| t.starts_with(prefix))
        })
        .map(str::to_string)
        .collect()
}

/// A value whose `Debug` fails, as a buggy implementation may.
struct Broken;

impl std::fmt::Debug for Broken {
    fn fmt(&self, _: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        Err(std::fmt::Error)
    }
}

#[test]
fn events_reach_env_logger_with_their_target_level_spans_and_fields() {
    install_env_logger();
    let _guard = subscriber::set_default(LogSubscriber::new());
    let order = 42;
    kelvo::error!(target: "shown", "failed");
    kelvo::info_span!(target: "shown", "desk", desk = 1).in_scope(|| {
        kelvo::warn!(target: "shown::db", order, user = "ann", "slow {}", "query");
        // Refused by env_logger (the default target is this module): not in the path.
        let hidden = kelvo::info_span!("hidden");
        assert!(hidden.is_disabled());
        hidden.in_scope(|| {
            kelvo::debug_span!(target: "shown", "handle", order = field::Empty).in_scope(|| {
                kelvo::debug!(target: "shown", ?order, kind = %"retail");
                kelvo::trace!(target: "shown", empty = field::Empty, "traced");
            });
        });
    });
    kelvo::event!(target: "shown", Level::INFO, quoted = "a\nb");
    kelvo::warn!(target: "shown", broken = ?Broken, "odd");
    assert_eq!(
        lines("shown"),
        [
            "[ERROR shown] failed",
            "[WARN  shown::db] desk: slow query order=42 user=\"ann\"",
            "[DEBUG shown] desk:handle: order=42 kind=retail",
            "[TRACE shown] desk:handle: traced",
            "[INFO  shown] quoted=\"a\\nb\"",
            "[WARN  shown] odd broken=<formatting error>",
        ]
    );
}

#[test]
fn what_env_logger_filters_out_is_never_made() {
    install_env_logger();
    let _guard = subscriber::set_default(LogSubscriber::new());
    let evaluated = AtomicUsize::new(0);
    let value = || evaluated.fetch_add(1, Ordering::Relaxed);
    kelvo::debug!(target: "filtered", n = value(), "below info");
    kelvo::info!(target: "filtered::inner", n = value(), "kept");
    kelvo::info!(target: "elsewhere", n = value(), "below the default warn");
    let span = kelvo::debug_span!(target: "filtered", "refused", n = value());
    assert!(span.is_disabled());
    assert_eq!(evaluated.load(Ordering::Relaxed), 1);
    assert_eq!(lines("filtered"), ["[INFO  filtered::inner] kept n=0"]);
    assert!(lines("elsewhere").is_empty());
}

#[test]
fn entries_and_exits_are_records_only_when_asked_for() {
    install_env_logger();
    for (spans, target) in [(false, "spans::off"), (true, "spans::on")] {
        let _guard = subscriber::set_default(LogSubscriber::new().with_spans(spans));
        let span = kelvo::info_span!(target: target, "load", id = 7, later = field::Empty, broken = ?Broken);
        span.record("later", "set");
        span.in_scope(|| kelvo::info!(target: target, "inside"));
        drop(span);
    }
    assert_eq!(lines("spans::off"), ["[INFO  spans::off] load: inside"]);
    assert_eq!(
        lines("spans::on"),
        [
            "[INFO  spans::on] load: enter id=7 broken=<formatting error> later=\"set\"",
            "[INFO  spans::on] load: inside",
            "[INFO  spans::on] load: exit",
        ]
    );
}

// A program already on env_logger: `env_logger::init()` reads `RUST_LOG` and
// prints to standard error; kelvo's global default forwards to it.
#[test]
fn a_program_on_env_logger_prints_kelvo_events_to_standard_error() {
    if std::env::var_os("KELVO_LOG_CHILD").is_some() {
        env_logger::init();
        subscriber::set_global_default(LogSubscriber::new()).unwrap();
        kelvo::info_span!(target: "child", "main").in_scope(|| {
            kelvo::info!(target: "child", done = true, "finished");
            kelvo::debug!(target: "child", "hidden by RUST_LOG");
        });
        return;
    }
    let out = Command::new(std::env::current_exe().unwrap())
        .args([
            "--exact",
            "a_program_on_env_logger_prints_kelvo_events_to_standard_error",
            "--nocapture",
        ])
        .env("KELVO_LOG_CHILD", "1")
        .env("RUST_LOG", "child=info")
        .output()
        .unwrap();
    assert!(out.status.success(), "{:?}", out);
    let stderr = String::from_utf8(out.stderr).unwrap();
    let printed: Vec<&str> = stderr.lines().filter(|l| l.contains(" child]")).collect();
    assert_eq!(printed.len(), 1, "{}", stderr);
    assert!(
        printed[0].starts_with('[')
            && printed[0].ends_with("INFO  child] main: finished done=true"),
        "{}",
        stderr
    );
}
