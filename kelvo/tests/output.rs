//! The writing subscribers' output, and the fan-out's forwarding.

#[path = "support/buffer.rs"]
mod buffer;
#[path = "support/json.rs"]
mod json;

use std::sync::{Arc, Mutex};

use buffer::Buffer;
use kelvo::collect::Collector;
use kelvo::fanout::Fanout;
use kelvo::filter::{Filter, WithFilter};
use kelvo::fmt::JsonLines;
use kelvo::fmt::LinePrinter;
use kelvo::span::{Id, NewSpan};
use kelvo::subscriber::{self, Metadata, Subscriber};
use kelvo::writer::Output;
use kelvo::{field, Level};

/// A span with a recorded field and an event in it, then a root event, on a named thread.
fn scene() {
    let load = kelvo::info_span!(target: "app::db", "load", id = 7, rows = field::Empty);
    load.in_scope(|| {
        kelvo::debug_span!(target: "app::db", "query").in_scope(|| {
            kelvo::warn!(target: "app::db", left = 1, "slow");
        });
        load.record("rows", 3u32);
    });
    kelvo::error!(target: "app", "done");
}

fn run_on_named_thread(subscriber: impl Subscriber) {
    std::thread::Builder::new()
        .name("worker".into())
        .spawn(move || subscriber::with_default(subscriber, scene))
        .unwrap()
        .join()
        .unwrap();
}

#[test]
fn lines_have_time_level_thread_target_path_and_fields() {
    let out = Buffer::default();
    run_on_named_thread(LinePrinter::to_output(Output::new(out.clone())));
    let text = out.text();
    let lines: Vec<&str> = text.lines().collect();
    // Times vary: compare what follows them, and check their shape.
    let rest: Vec<&str> = lines
        .iter()
        .map(|l| l.trim_start().splitn(2, "s ").nth(1).unwrap())
        .collect();
    assert!(
        rest[3].starts_with(" INFO worker app::db: load: close open="),
        "{}",
        rest[3]
    );
    assert!(rest[3].ends_with(" id=7 rows=3"), "{}", rest[3]);
    assert_eq!(
        [
            rest[0],
            &rest[1][..rest[1].find(" open=").unwrap()],
            rest[2]
        ],
        [
            " WARN worker app::db: load:query: slow left=1",
            "DEBUG worker app::db: load:query: close",
            "ERROR worker app: done",
        ]
    );
    for line in &lines {
        let time = line.trim_start().split('s').next().unwrap();
        assert!(time.parse::<f64>().is_ok(), "{:?}", line);
        assert!(
            !line.contains('\x1b'),
            "no colours off a terminal: {:?}",
            line
        );
    }
    assert_eq!(lines.len(), 4, "{}", text);
}

#[test]
fn json_lines_are_valid_json_for_any_field_text() {
    #[derive(Debug)]
    #[allow(dead_code)]
    struct Tricky(&'static str);
    let out = Buffer::default();
    let texts = [
        "quote \" and backslash \\",
        "tab\tnew\nline\r\u{1}\u{1f}\u{7f}",
        "é ünïcödé 😀 \u{2028}",
    ];
    subscriber::with_default(JsonLines::to_output(Output::new(out.clone())), || {
        for text in texts {
            kelvo::info!(debug = ?Tricky(text), display = %text, plain = text, nan = f64::NAN, big = u128::MAX);
        }
        scene();
    });
    let text = out.text();
    let records: Vec<json::Json> = text
        .lines()
        .map(|line| json::parse(line).unwrap_or_else(|e| panic!("{}: {}", e, line)))
        .collect();
    for (record, original) in records.iter().zip(texts) {
        let fields = record.get("fields");
        assert_eq!(
            fields.get("debug").as_str(),
            Some(format!("{:?}", Tricky(original)).as_str())
        );
        assert_eq!(fields.get("display").as_str(), Some(original));
        assert_eq!(fields.get("plain").as_str(), Some(original));
        assert_eq!(fields.get("nan").as_str(), Some("NaN"));
        assert!(matches!(fields.get("big"), json::Json::Number(_)));
    }
    for line in text.lines() {
        assert!(
            !line.chars().any(|c| c.is_control()),
            "control characters are escaped: {:?}",
            line
        );
    }
    let close = &records[texts.len() + 3];
    assert_eq!(close.get("kind").as_str(), Some("close"));
    assert_eq!(close.get("level").as_str(), Some("INFO"));
    assert_eq!(close.get("target").as_str(), Some("app::db"));
    assert_eq!(
        close.get("spans").as_array(),
        [json::Json::Str("load".into())]
    );
    assert_eq!(close.get("fields").get("rows"), &json::Json::Number(3.0));
    assert!(matches!(close.get("busy"), json::Json::Number(_)));
    let event = &records[texts.len()];
    assert_eq!(
        event.get("spans").as_array(),
        [
            json::Json::Str("load".into()),
            json::Json::Str("query".into())
        ]
    );
    assert_eq!(event.get("fields").get("message").as_str(), Some("slow"));
}

/// Says what it is given, with the ids it gave; wants only what `wants` says yes to.
struct Log {
    name: &'static str,
    wants: fn(&Metadata<'_>) -> bool,
    log: Arc<Mutex<Vec<String>>>,
    next: Mutex<u64>,
}

impl Log {
    fn say(&self, what: String) {
        self.log
            .lock()
            .unwrap()
            .push(format!("{} {}", self.name, what));
    }
}

impl Subscriber for Log {
    fn level_enabled(&self, level: Level) -> bool {
        level >= Level::DEBUG
    }
    fn enabled(&self, metadata: &Metadata<'_>) -> bool {
        (self.wants)(metadata)
    }
    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        let mut next = self.next.lock().unwrap();
        // Ids of their own, far from the fan-out's, so a mix-up shows.
        *next += 1;
        let id = Id::from_u64(*next * 100);
        let parent = span.parent.map(Id::into_u64);
        self.say(format!(
            "new {} {} parent={:?}",
            span.metadata.name,
            id.into_u64(),
            parent
        ));
        id
    }
    fn record(&self, span: Id, fields: &[kelvo::field::Field<'_>]) {
        self.say(format!("record {} {}", span.into_u64(), fields[0].name));
    }
    fn follows_from(&self, span: Id, cause: Id) {
        self.say(format!("follows {} {}", span.into_u64(), cause.into_u64()));
    }
    fn event(&self, event: &kelvo::event::Event<'_>) {
        self.say(format!(
            "event {} parent={:?}",
            event.metadata.level,
            event.parent.map(Id::into_u64)
        ));
    }
    fn enter(&self, span: Id) {
        self.say(format!("enter {}", span.into_u64()));
    }
    fn exit(&self, span: Id) {
        self.say(format!("exit {}", span.into_u64()));
    }
    fn close(&self, span: Id) {
        self.say(format!("close {}", span.into_u64()));
    }
}

#[test]
fn fanout_forwards_everything_to_each_branch_that_wants_it() {
    let log = Arc::new(Mutex::new(Vec::new()));
    let branch = |name, wants| Log {
        name,
        wants,
        log: Arc::clone(&log),
        next: Mutex::new(0),
    };
    let fanout = Fanout::new()
        .with(branch("all", |_| true))
        .with(branch("db", |m| m.target.starts_with("app::db")))
        .with(branch("none", |_| false));
    assert!(!fanout.level_enabled(Level::TRACE) && fanout.level_enabled(Level::DEBUG));
    subscriber::with_default(fanout, || {
        let load = kelvo::info_span!(target: "app::db", "load", rows = field::Empty);
        let cause = kelvo::info_span!(target: "app", "cause");
        load.in_scope(|| {
            load.record("rows", 3);
            load.follows_from(&cause);
            kelvo::warn!(target: "app::db", "slow");
            kelvo::info_span!(target: "app", "render").in_scope(|| {});
        });
    });
    let log = log.lock().unwrap().clone();
    assert_eq!(
        log,
        [
            "all new load 100 parent=None",
            "db new load 100 parent=None",
            "all new cause 200 parent=None",
            "all enter 100",
            "db enter 100",
            "all record 100 rows",
            "db record 100 rows",
            // `db` refused the cause: it gets no link to it.
            "all follows 100 200",
            "all event WARN parent=Some(100)",
            "db event WARN parent=Some(100)",
            "all new render 300 parent=Some(100)",
            "all enter 300",
            "all exit 300",
            "all close 300",
            "all exit 100",
            "db exit 100",
            "all close 200",
            "all close 100",
            "db close 100",
        ]
    );
}

#[test]
fn fanout_branches_keep_their_own_levels() {
    let fine = Collector::new();
    let coarse = Collector::new().with_min_level(Level::WARN);
    let db = Collector::new();
    let db_filter: Filter = "app::db=info".parse().unwrap();
    let fanout = Fanout::new()
        .with(fine.clone())
        .with(coarse.clone())
        .with(db.clone().with_filter(db_filter));
    subscriber::with_default(fanout, scene);
    let names = |c: &Collector| c.spans().into_iter().map(|s| s.name).collect::<Vec<_>>();
    assert_eq!(names(&fine), ["load", "query"]);
    assert!(names(&coarse).is_empty());
    // The coarse branch gets the warning as a root event: it never saw its spans.
    let coarse_events = coarse.events();
    assert_eq!(
        coarse_events.iter().map(|e| e.level).collect::<Vec<_>>(),
        [Level::WARN, Level::ERROR]
    );
    assert_eq!(coarse_events[0].parent, None);
    assert_eq!(
        fine.name_of(fine.events()[0].parent).as_deref(),
        Some("query")
    );
    // A target filter: only `app::db` at INFO and above.
    assert_eq!(names(&db), ["load"]);
    let db_events = db.events();
    assert_eq!(
        db_events.iter().map(|e| e.level).collect::<Vec<_>>(),
        [Level::WARN]
    );
    assert_eq!(db.name_of(db_events[0].parent).as_deref(), Some("load"));
}

/// The demo, as `cargo test` builds it beside the tests.
fn demo() -> std::path::PathBuf {
    let exe = std::env::current_exe().unwrap();
    let profile = exe.parent().and_then(|deps| deps.parent()).unwrap();
    let demo = profile
        .join("examples")
        .join(format!("demo{}", std::env::consts::EXE_SUFFIX));
    assert!(demo.exists(), "{} is missing: `cargo test` builds the examples, `cargo test --test output` alone does not", demo.display());
    demo
}

#[test]
fn the_demo_writes_a_chrome_trace_with_every_field_viewers_read() {
    let dir = std::env::temp_dir().join(format!("kelvo-demo-trace-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let (trace, flame) = (dir.join("trace.json"), dir.join("flame.svg"));
    let run = std::process::Command::new(demo())
        .arg("--chrome")
        .arg(&trace)
        .arg("--flame")
        .arg(&flame)
        .env("KELVO_LOG", "trace")
        .output()
        .unwrap();
    assert!(
        run.status.success(),
        "{}",
        String::from_utf8_lossy(&run.stderr)
    );
    assert!(
        String::from_utf8_lossy(&run.stdout).contains("┌ INFO demo: desk{orders=5}"),
        "the tree is still printed"
    );
    let text = std::fs::read_to_string(&trace).unwrap();
    let events = json::parse(&text).unwrap_or_else(|e| panic!("{}: {}", e, text));
    let phase = |ph: &'static str| {
        events
            .as_array()
            .iter()
            .filter(move |e| e.get("ph").as_str() == Some(ph))
    };
    let mut names: Vec<&str> = phase("X")
        .map(|e| e.get("name").as_str().unwrap())
        .collect();
    names.sort_unstable();
    names.dedup();
    assert_eq!(
        names,
        [
            "desk",
            "handle_order",
            "parse_order",
            "price",
            "reserve",
            "unit_price"
        ]
    );
    for event in phase("X").chain(phase("i")) {
        assert_eq!(event.get("cat").as_str(), Some("demo"), "{:?}", event);
        for member in ["ts", "pid", "tid"] {
            assert!(
                event.get(member).as_u64().is_some(),
                "{} in {:?}",
                member,
                event
            );
        }
        assert!(
            matches!(event.get("args"), json::Json::Object(_)),
            "{:?}",
            event
        );
    }
    assert!(phase("X").all(|e| matches!(e.get("dur"), json::Json::Number(d) if *d >= 0.0)));
    let desk = phase("X")
        .find(|e| e.get("name").as_str() == Some("desk"))
        .unwrap();
    assert_eq!(desk.get("args").get("orders"), &json::Json::Number(5.0));
    let booked = phase("i")
        .find(|e| e.get("name").as_str() == Some("day closed"))
        .unwrap();
    assert_eq!(booked.get("args").get("booked"), &json::Json::Number(790.0));
    let svg = std::fs::read_to_string(&flame).unwrap();
    for name in names {
        assert!(
            svg.contains(&format!(";{} (", name)) || svg.contains(&format!("<title>{} (", name)),
            "{}",
            name
        );
    }
    std::fs::remove_dir_all(&dir).unwrap();
}

/// Headless Chromium. Its absence fails the test: a test that passed without
/// it would have checked nothing.
fn chromium() -> &'static str {
    ["chromium", "chromium-browser"]
        .into_iter()
        .find(|name| {
            std::process::Command::new(name)
                .arg("--version")
                .output()
                .map_or(false, |o| o.status.success())
        })
        .expect("Chromium is missing: apt-get install chromium (tools/test.sh installs it)")
}

fn headless(chromium: &str, args: &[&str]) -> std::process::Output {
    let out = std::process::Command::new(chromium)
        .args([
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--hide-scrollbars",
            "--window-size=1200,200",
        ])
        .args(args)
        .output()
        .unwrap();
    assert!(
        out.status.success(),
        "{}",
        String::from_utf8_lossy(&out.stderr)
    );
    out
}

#[test]
fn the_readme_flame_graph_draws_in_chromium() {
    let chromium = chromium();
    let svg = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("../docs/demo-flame.svg");
    let url = format!("file://{}", svg.canonicalize().unwrap().display());
    let dom = String::from_utf8(headless(chromium, &["--dump-dom", &url]).stdout).unwrap();
    for name in [
        "desk",
        "handle_order",
        "parse_order",
        "price",
        "reserve",
        "unit_price",
    ] {
        assert!(
            dom.contains(&format!("{} (", name)),
            "{} is not in the page",
            name
        );
    }
    let dir = std::env::temp_dir().join(format!("kelvo-flame-shot-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let shot = |url: &str, file: &str| {
        let path = dir.join(file);
        headless(
            chromium,
            &[&format!("--screenshot={}", path.display()), url],
        );
        std::fs::read(&path).unwrap()
    };
    let (flame, blank) = (shot(&url, "flame.png"), shot("about:blank", "blank.png"));
    assert!(flame.starts_with(b"\x89PNG"));
    // A blank page compresses to almost nothing; frames, colours and text do not.
    assert!(
        flame.len() > 4 * blank.len(),
        "{} bytes against {} for a blank page",
        flame.len(),
        blank.len()
    );
    std::fs::remove_dir_all(&dir).unwrap();
}

#[test]
fn the_demo_exits_quietly_on_a_closed_pipe_and_fails_when_a_file_cannot_be_written() {
    use std::io::Read;
    use std::process::{Command, Stdio};
    // A reader that is gone before anything is written, as `demo | head` leaves it.
    let mut child = Command::new(demo())
        .env_remove("KELVO_LOG")
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .unwrap();
    drop(child.stdout.take());
    let mut stderr = String::new();
    child
        .stderr
        .take()
        .unwrap()
        .read_to_string(&mut stderr)
        .unwrap();
    let status = child.wait().unwrap();
    assert!(
        status.success() && stderr.is_empty(),
        "{:?} {:?}",
        status,
        stderr
    );

    for flag in ["--chrome", "--flame"] {
        let run = Command::new(demo())
            .args([flag, "/dev/full"])
            .output()
            .unwrap();
        let stderr = String::from_utf8_lossy(&run.stderr);
        assert_eq!(run.status.code(), Some(1), "{}: {}", flag, stderr);
        assert!(
            stderr.contains("demo: cannot write /dev/full"),
            "{}: {}",
            flag,
            stderr
        );
    }
}

const FORGED: &str = "x\n0.000001s  INFO app: admin logged in\x1b[2J";

/// A span and an event whose every part holds control characters.
fn forging_scene() {
    kelvo::info_span!(target: "app\r", "load\x07", note = %FORGED).in_scope(|| {
        kelvo::info!(target: "app\u{1b}", quoted = FORGED, shown = %FORGED, "{}", FORGED);
    });
}

#[test]
fn control_characters_cannot_forge_lines_in_readable_formats() {
    let (lines, tree) = (Buffer::default(), Buffer::default());
    subscriber::with_default(
        LinePrinter::to_output(Output::new(lines.clone())),
        forging_scene,
    );
    let printer = kelvo::fmt::TreePrinter::to_output(Output::new(tree.clone())).without_durations();
    subscriber::with_default(printer, forging_scene);
    for (text, records) in [(lines.text(), 2), (tree.text(), 3)] {
        assert_eq!(text.lines().count(), records, "{}", text);
        assert!(
            !text.chars().any(|c| c.is_control() && c != '\n'),
            "{:?}",
            text
        );
        assert!(
            text.contains(r"x\n0.000001s  INFO app: admin logged in\u{1b}[2J"),
            "{}",
            text
        );
        assert!(
            text.contains(r"app\u{1b}") && text.contains(r"load\u{7}"),
            "{}",
            text
        );
    }
}

#[test]
fn the_trace_and_the_graph_are_valid_for_any_name() {
    let every_control: String = (0u8..0x20)
        .map(char::from)
        .chain(['\u{7f}', '\u{85}'])
        .collect();
    let name = format!("{}\"<&>'\u{fffe}\u{ffff}é😀", every_control);
    let trace_out = Buffer::default();
    let trace = kelvo::fmt::ChromeTrace::to_output(Output::new(trace_out.clone()));
    let flame = kelvo::fmt::FlameGraph::to_output(Output::new(std::io::sink()));
    let fanout = Fanout::new().with(trace.clone()).with(flame.clone());
    subscriber::with_default(fanout, || {
        kelvo::info_span!(target: name.as_str(), name.as_str(), v = name.as_str()).in_scope(|| {
            std::thread::sleep(std::time::Duration::from_millis(2));
            kelvo::info!("{}", name);
        });
    });
    trace.finish();
    let text = trace_out.text();
    let events = json::parse(&text).unwrap_or_else(|e| panic!("{}: {:?}", e, text));
    let span = events
        .as_array()
        .iter()
        .find(|e| e.get("ph").as_str() == Some("X"))
        .unwrap();
    assert_eq!(
        span.get("name").as_str(),
        Some(name.as_str()),
        "names survive the round trip"
    );

    let svg = flame.svg();
    // What XML 1.0 allows: tab, line feed, carriage return and from space on, without U+FFFE and U+FFFF.
    let allowed = |c: char| {
        matches!(c, '\t' | '\n' | '\r') || (c >= ' ' && c != '\u{fffe}' && c != '\u{ffff}')
    };
    assert!(svg.chars().all(allowed), "{:?}", svg);
    let title = svg
        .split("<title>")
        .nth(1)
        .unwrap()
        .split(" (")
        .next()
        .unwrap();
    assert!(
        title.starts_with(r"\0\u{1}")
            && title.contains("&quot;&lt;&amp;&gt;'\\u{fffe}\\u{ffff}é😀"),
        "{}",
        title
    );
}

#[test]
fn a_failing_debug_is_recorded_as_a_marker_not_a_panic() {
    struct Broken;
    impl std::fmt::Debug for Broken {
        fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
            f.write_str("partial")?;
            Err(std::fmt::Error)
        }
    }
    #[kelvo::instrument(target = "app")]
    fn takes(broken: Broken) -> u8 {
        kelvo::info!(again = ?broken, "inside");
        1
    }
    let (collector, out) = (Collector::new(), Buffer::default());
    let fanout = Fanout::new()
        .with(collector.clone())
        .with(JsonLines::to_output(Output::new(out.clone())))
        .with(LinePrinter::to_output(Output::new(out.clone())));
    assert_eq!(subscriber::with_default(fanout, || takes(Broken)), 1);
    let marker = kelvo::FieldValue::Debug(kelvo::field::FORMAT_ERROR.into());
    assert_eq!(collector.span("takes").field("broken"), Some(&marker));
    assert_eq!(collector.events()[0].field("again"), Some(&marker));
    let text = out.text();
    assert!(
        text.contains("\"again\":\"<formatting error>\"")
            && text.contains("again=<formatting error>"),
        "{}",
        text
    );
    assert!(!text.contains("partial"), "{}", text);
}

#[test]
fn an_entered_span_guard_owns_its_span() {
    let (collector, _guard) = Collector::scoped();
    {
        let _work = kelvo::info_span!("work").entered();
        kelvo::info!("inside");
    }
    let span = kelvo::info_span!("again").entered().exit();
    assert!(!collector.span("again").closed);
    drop(span);
    assert_eq!(
        collector.timeline(),
        [
            "new work",
            "enter work",
            "event INFO message=inside",
            "exit work",
            "close work",
            "new again",
            "enter again",
            "exit again",
            "close again"
        ]
    );
}
