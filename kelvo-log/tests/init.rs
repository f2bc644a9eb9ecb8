//! How `init` sets `log`'s maximum level, each case in a process of its
//! own: `log` takes one logger and one level per process.

use std::process::Command;
use std::sync::mpsc;

use kelvo::collect::Collector;
use kelvo::{subscriber, Level};
use log::LevelFilter;

const CASE: &str = "KELVO_LOG_INIT_CASE";

/// Installs what `case` names, then the bridge; prints `log`'s level.
fn run(case: &str) {
    let collector = Collector::new().with_min_level(Level::INFO);
    match case {
        "nothing installed" => kelvo_log::init().unwrap(),
        "global info" => {
            subscriber::set_global_default(collector.clone()).unwrap();
            kelvo_log::init().unwrap();
            log::debug!("dropped by log");
            log::info!("kept");
            assert_eq!(collector.events().len(), 1);
        }
        "global warn, debug scoped on another thread" => {
            subscriber::set_global_default(Collector::new().with_min_level(Level::WARN)).unwrap();
            let (installed, wait) = mpsc::channel();
            let (done, finish) = mpsc::channel::<()>();
            let other = std::thread::spawn(move || {
                let _guard = subscriber::set_default(Collector::new().with_min_level(Level::DEBUG));
                installed.send(()).unwrap();
                let _ = finish.recv();
            });
            wait.recv().unwrap();
            kelvo_log::init().unwrap();
            drop(done);
            other.join().unwrap();
        }
        "given error" => {
            subscriber::set_global_default(Collector::new()).unwrap();
            kelvo_log::KelvoLogger::new()
                .with_max_level(LevelFilter::Error)
                .init()
                .unwrap();
        }
        "second logger" => {
            kelvo_log::init().unwrap();
            // Refused, it leaves the level as the first one set it.
            let second = kelvo_log::KelvoLogger::new().with_max_level(LevelFilter::Error);
            assert!(second.init().is_err());
        }
        _ => panic!("no case {:?}", case),
    }
    println!("max_level={}", log::max_level());
}

#[test]
fn init_sets_logs_level_from_what_kelvo_wants() {
    if let Ok(case) = std::env::var(CASE) {
        return run(&case);
    }
    let cases = [
        ("nothing installed", "TRACE"),
        ("global info", "INFO"),
        ("global warn, debug scoped on another thread", "DEBUG"),
        ("given error", "ERROR"),
        ("second logger", "TRACE"),
    ];
    for (case, want) in cases {
        let out = Command::new(std::env::current_exe().unwrap())
            .args([
                "--exact",
                "init_sets_logs_level_from_what_kelvo_wants",
                "--nocapture",
            ])
            .env(CASE, case)
            .output()
            .unwrap();
        let stdout = String::from_utf8_lossy(&out.stdout);
        assert!(out.status.success(), "{}: {:?}", case, out);
        assert!(
            stdout.lines().any(|l| l == format!("max_level={}", want)),
            "{}: {}",
            case,
            stdout
        );
    }
}
