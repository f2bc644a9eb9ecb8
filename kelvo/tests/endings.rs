//! What a program's output holds when it ends: each case runs this binary
//! again as a child process (`endings child CASE [FILE]`), whose output
//! goes to a pipe or a file, and checks what arrived. A child that hangs is
//! killed after a timeout and the case fails.

#[allow(dead_code)]
#[path = "support/json.rs"]
mod json;

use std::alloc::{GlobalAlloc, Layout, System};
use std::cell::RefCell;
use std::io::{self, Read, Write};
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::time::{Duration, Instant};

use kelvo::collect::Collector;
use kelvo::fmt::{ChromeTrace, FlameGraph, JsonLines, LinePrinter, TreePrinter};
use kelvo::subscriber::{self, DefaultGuard};
use kelvo::writer::Output;
use kelvo::{info, info_span};

// Counts the bytes allocated and their peak; in the child of the allocator
// case it is also an instrumented allocator, as a program may write one.
struct Counting;

static LIVE: AtomicUsize = AtomicUsize::new(0);
static PEAK: AtomicUsize = AtomicUsize::new(0);
static TRACED: AtomicBool = AtomicBool::new(false);

unsafe impl GlobalAlloc for Counting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        let _span = match TRACED.load(Ordering::Relaxed) {
            true => info_span!("alloc", size = layout.size()).entered(),
            false => kelvo::Span::none().entered(),
        };
        let live = LIVE.fetch_add(layout.size(), Ordering::Relaxed) + layout.size();
        PEAK.fetch_max(live, Ordering::Relaxed);
        System.alloc(layout)
    }

    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        LIVE.fetch_sub(layout.size(), Ordering::Relaxed);
        System.dealloc(ptr, layout)
    }
}

#[global_allocator]
static ALLOCATOR: Counting = Counting;

/// A writer that logs what it writes, as an instrumented socket would.
struct Logging;

impl Write for Logging {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        info!(len = bytes.len(), "written");
        io::stdout().write(bytes)
    }
    fn flush(&mut self) -> io::Result<()> {
        io::stdout().flush()
    }
}

/// Logs while it is formatted, which a subscriber does while it writes.
struct LogsWhenShown;

impl std::fmt::Debug for LogsWhenShown {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        let _span = info_span!("while shown").entered();
        info!("from a Debug");
        f.write_str("shown")
    }
}

/// Logs when the thread that touched it ends.
struct LogsOnDrop;

impl Drop for LogsOnDrop {
    fn drop(&mut self) {
        info!("from a destructor");
    }
}

thread_local! {
    static LOGS_ON_DROP: LogsOnDrop = LogsOnDrop;
    static GUARD: RefCell<Option<DefaultGuard>> = RefCell::new(None);
}

fn global(subscriber: impl kelvo::Subscriber) {
    subscriber::set_global_default(subscriber).unwrap();
}

fn end(how: &str) {
    match how {
        "return" => {}
        "exit" => std::process::exit(0),
        "panic" => panic!("the program fails"),
        _ => unreachable!("{}", how),
    }
}

/// The child's side: installs what `case` names, logs, and ends as it says.
fn child(case: &str, file: Option<&str>) {
    let (what, how) = case.split_once('-').unwrap_or((case, "return"));
    let file = || file.expect("this case writes a file");
    match what {
        "lines" => {
            global(LinePrinter::stdout());
            for n in 0..3 {
                info!(n, "line");
            }
        }
        "json10k" => {
            global(JsonLines::to_output(Output::create(file()).unwrap()));
            for n in 0..10_000 {
                info!(n, "line");
            }
        }
        "chrome" => {
            global(ChromeTrace::create(file()).unwrap());
            info_span!("load", id = 1).in_scope(|| info!("found"));
        }
        "flame" => {
            global(FlameGraph::create(file()).unwrap());
            info_span!("outer").in_scope(|| info_span!("inner").in_scope(|| {}));
        }
        "threads" | "bufferedthreads" => {
            let mut out = Output::stdout();
            let mut background = 1;
            if what == "bufferedthreads" {
                let (buffered, guard) = out.buffered();
                // Kept for the process, as a global default is: the exit hook flushes.
                std::mem::forget(guard);
                out = buffered;
                background = 4;
            }
            global(LinePrinter::to_output(out));
            // Still logging when the program ends.
            for _ in 0..background {
                std::thread::spawn(|| {
                    let start = Instant::now();
                    while start.elapsed() < Duration::from_secs(10) {
                        info!("background");
                    }
                });
            }
            for n in 0..1000 {
                info!(n, "main");
            }
        }
        "interleaved" => {
            global(LinePrinter::stdout());
            for n in 0..3 {
                println!("app {}", n);
                info!(n, "log");
            }
        }
        "buffered" => {
            let (out, _flush) = Output::stdout().buffered();
            global(JsonLines::to_output(out));
            for n in 0..100 {
                info!(n, "line");
            }
            end(how);
        }
        "treewriter" => {
            global(TreePrinter::to_output(Output::new(Logging)));
            info_span!("outer").in_scope(|| info!("inside"));
        }
        "jsonwriter" => {
            global(JsonLines::to_output(Output::new(Logging)));
            info!("outer");
        }
        "debuglogs" => {
            global(TreePrinter::to_output(Output::stdout()));
            info_span!("outer", value = ?LogsWhenShown)
                .in_scope(|| info!(value = ?LogsWhenShown, "inner"));
        }
        "allocator" => {
            global(JsonLines::stdout());
            TRACED.store(true, Ordering::Relaxed);
            let text = format!("{}", 42);
            info!(text = text.as_str(), "after");
            TRACED.store(false, Ordering::Relaxed);
        }
        "tlslog" => {
            global(LinePrinter::stdout());
            std::thread::spawn(|| LOGS_ON_DROP.with(|_| ()))
                .join()
                .unwrap();
            LOGS_ON_DROP.with(|_| ());
        }
        "tlsguard" => {
            std::thread::spawn(|| {
                let guard = subscriber::set_default(Collector::new());
                GUARD.with(|kept| *kept.borrow_mut() = Some(guard));
                LOGS_ON_DROP.with(|_| ());
                info!("while the guard lives");
            })
            .join()
            .unwrap();
            println!("the thread ended");
        }
        _ => panic!("unknown case {}", case),
    }
    end(how);
}

/// What a child wrote and how it ended.
struct Run {
    status: Option<i32>,
    stdout: String,
    stderr: String,
    file: String,
}

const TIMEOUT: Duration = Duration::from_secs(20);

/// Runs `command` to its end or the timeout; `Err` when it hung.
fn finish(mut command: Command, file: Option<&Path>) -> Result<Run, String> {
    let mut child = command
        .stdin(Stdio::null())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .map_err(|e| e.to_string())?;
    let mut stdout = child.stdout.take().unwrap();
    let mut stderr = child.stderr.take().unwrap();
    // Read on threads, so that a full pipe cannot stall the child.
    let out = std::thread::spawn(move || {
        let mut text = String::new();
        let _ = stdout.read_to_string(&mut text);
        text
    });
    let err = std::thread::spawn(move || {
        let mut text = String::new();
        let _ = stderr.read_to_string(&mut text);
        text
    });
    let start = Instant::now();
    let status = loop {
        if let Some(status) = child.try_wait().map_err(|e| e.to_string())? {
            break status;
        }
        if start.elapsed() > TIMEOUT {
            let _ = child.kill();
            let _ = child.wait();
            return Err(format!("still running after {:?}: it hangs", TIMEOUT));
        }
        std::thread::sleep(Duration::from_millis(10));
    };
    Ok(Run {
        status: status.code(),
        stdout: out.join().unwrap(),
        stderr: err.join().unwrap(),
        file: file.map_or_else(String::new, |f| {
            std::fs::read_to_string(f).unwrap_or_default()
        }),
    })
}

fn run_child(case: &str, file: Option<&Path>) -> Result<Run, String> {
    let mut command = Command::new(std::env::current_exe().unwrap());
    command.arg("child").arg(case);
    if let Some(file) = file {
        command.arg(file);
    }
    finish(command, file)
}

/// The folder of this run's files.
fn scratch_dir() -> PathBuf {
    std::env::temp_dir().join(format!("kelvo-endings-{}", std::process::id()))
}

fn scratch(name: &str) -> PathBuf {
    let dir = scratch_dir();
    std::fs::create_dir_all(&dir).unwrap();
    dir.join(name)
}

type Check = Result<(), String>;

fn expect(ok: bool, what: impl FnOnce() -> String) -> Check {
    if ok {
        Ok(())
    } else {
        Err(what())
    }
}

fn expect_status(run: &Run, want: i32) -> Check {
    expect(run.status == Some(want), || {
        format!(
            "exit {:?}, not {}; stderr: {}",
            run.status, want, run.stderr
        )
    })
}

/// The status a child ends with for each way of ending.
fn status_of(how: &str) -> i32 {
    if how == "panic" {
        101
    } else {
        0
    }
}

// Every ending of a program whose subscriber is the global default.
fn nothing_is_lost_whichever_way_the_program_ends() -> Check {
    for how in ["return", "exit", "panic"] {
        let run = run_child(&format!("lines-{}", how), None)?;
        expect_status(&run, status_of(how))?;
        let lines = run
            .stdout
            .lines()
            .filter(|l| l.contains(" line n="))
            .count();
        expect(lines == 3, || {
            format!("{}: {} of 3 lines: {:?}", how, lines, run.stdout)
        })?;

        let path = scratch(&format!("chrome-{}.json", how));
        let run = run_child(&format!("chrome-{}", how), Some(&path))?;
        expect_status(&run, status_of(how))?;
        let trace =
            json::parse(&run.file).map_err(|e| format!("{}: {}: {:?}", how, e, run.file))?;
        let phases: Vec<&str> = trace
            .as_array()
            .iter()
            .filter_map(|e| e.get("ph").as_str())
            .collect();
        expect(
            phases == ["M", "X", "i"] || phases == ["M", "i", "X"],
            || format!("{:?}", phases),
        )?;

        let path = scratch(&format!("flame-{}.svg", how));
        let run = run_child(&format!("flame-{}", how), Some(&path))?;
        expect_status(&run, status_of(how))?;
        expect(
            run.file.contains("<title>outer;inner ") && run.file.ends_with("</svg>\n"),
            || format!("{}: {:?}", how, run.file),
        )?;
    }
    let path = scratch("json10k.json");
    let run = run_child("json10k", Some(&path))?;
    expect_status(&run, 0)?;
    let lines = run.file.lines().count();
    expect(lines == 10_000, || format!("{} of 10000 lines", lines))?;
    expect(run.file.lines().all(|l| json::parse(l).is_ok()), || {
        "a line is not JSON".into()
    })
}

fn records_are_whole_and_in_order_with_the_programs_own_output() -> Check {
    let run = run_child("interleaved", None)?;
    expect_status(&run, 0)?;
    let order: Vec<String> = run
        .stdout
        .lines()
        .map(|l| match l.find("log n=") {
            Some(at) => l[at..].to_string(),
            None => l.to_string(),
        })
        .collect();
    expect(
        order == ["app 0", "log n=0", "app 1", "log n=1", "app 2", "log n=2"],
        || format!("{:?}", order),
    )?;

    // Per record, and buffered with threads filling the buffer at once.
    for case in ["threads", "bufferedthreads-return", "bufferedthreads-exit"] {
        let run = run_child(case, None)?;
        expect_status(&run, 0)?;
        let main = run
            .stdout
            .lines()
            .filter(|l| l.contains(" main n="))
            .count();
        expect(main == 1000, || {
            format!("{}: {} of 1000 lines of main", case, main)
        })?;
        let whole = |l: &str| l.ends_with(" main n=") || l.contains("INFO");
        expect(run.stdout.lines().all(whole), || {
            format!("{}: a record was cut", case)
        })?;
    }
    Ok(())
}

fn buffered_output_is_flushed_by_its_guard_and_at_exit() -> Check {
    for how in ["return", "exit", "panic"] {
        let run = run_child(&format!("buffered-{}", how), None)?;
        expect_status(&run, status_of(how))?;
        let lines = run.stdout.lines().count();
        expect(lines == 100, || format!("{}: {} of 100 lines", how, lines))?;
    }
    Ok(())
}

/// Runs the child `case`, which must end with 0 and print `want`.
fn prints(case: &str, want: &str) -> Result<Run, String> {
    let run = run_child(case, None)?;
    expect_status(&run, 0)?;
    expect(run.stdout.contains(want), || {
        format!("{}: no {:?} in {:?}", case, want, run.stdout)
    })?;
    Ok(run)
}

fn what_a_subscriber_causes_itself_neither_hangs_nor_loses_the_record() -> Check {
    let run = prints("treewriter", "┌ INFO endings: outer")?;
    expect(run.stdout.contains("• INFO endings: inside"), || {
        run.stdout.clone()
    })?;
    expect(!run.stdout.contains("written"), || {
        "a re-entrant record was written".into()
    })?;
    prints("jsonwriter", "\"message\":\"outer\"")?;
    let want = "┌ INFO endings: outer{value=shown}\n│ • INFO endings: inner value=shown\n";
    let run = prints("debuglogs", want)?;
    expect(
        run.stdout.starts_with(want) && !run.stdout.contains("from a Debug"),
        || run.stdout.clone(),
    )?;
    prints("allocator", "\"message\":\"after\"").map(drop)
}

fn thread_local_destruction_never_aborts() -> Check {
    prints("tlslog", "from a destructor")?;
    prints("tlsguard", "the thread ended").map(drop)
}

fn flame_graph_memory_does_not_grow_with_depth_times_exits() -> Check {
    const DEPTH: u32 = 20_000;
    fn recurse(n: u32) {
        let _span = info_span!("frame").entered();
        if n > 0 {
            recurse(n - 1);
        }
    }
    let flame = FlameGraph::to_output(Output::new(io::sink()));
    let before = LIVE.load(Ordering::Relaxed);
    PEAK.store(before, Ordering::Relaxed);
    let worker = {
        let flame = flame.clone();
        std::thread::Builder::new()
            .stack_size(512 << 20)
            .spawn(move || subscriber::with_default(flame, || recurse(DEPTH)))
            .unwrap()
    };
    worker.join().unwrap();
    let peak = PEAK.load(Ordering::Relaxed) - before;
    let svg = flame.svg();
    // Frames deep enough to be wide still are drawn, titled by their innermost names.
    expect(svg.contains(" more);frame;frame"), || {
        "no deep frame is drawn".into()
    })?;
    eprintln!("    flame graph of depth {}: peak {} bytes", DEPTH, peak);
    // Quadratic growth held 12 GB at this depth.
    expect(peak < 64 << 20, || {
        format!("peak {} bytes for depth {}", peak, DEPTH)
    })
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.get(1).map(String::as_str) == Some("child") {
        child(&args[2], args.get(3).map(String::as_str));
        return;
    }
    let checks: [(&str, fn() -> Check); 6] = [
        (
            "nothing_is_lost_whichever_way_the_program_ends",
            nothing_is_lost_whichever_way_the_program_ends,
        ),
        (
            "records_are_whole_and_in_order_with_the_programs_own_output",
            records_are_whole_and_in_order_with_the_programs_own_output,
        ),
        (
            "buffered_output_is_flushed_by_its_guard_and_at_exit",
            buffered_output_is_flushed_by_its_guard_and_at_exit,
        ),
        (
            "what_a_subscriber_causes_itself_neither_hangs_nor_loses_the_record",
            what_a_subscriber_causes_itself_neither_hangs_nor_loses_the_record,
        ),
        (
            "thread_local_destruction_never_aborts",
            thread_local_destruction_never_aborts,
        ),
        (
            "flame_graph_memory_does_not_grow_with_depth_times_exits",
            flame_graph_memory_does_not_grow_with_depth_times_exits,
        ),
    ];
    // `cargo test -- NAME` runs the checks whose name holds NAME.
    let filter: Vec<&String> = args[1..].iter().filter(|a| !a.starts_with('-')).collect();
    let (mut passed, mut failed) = (0, 0);
    for (name, check) in checks {
        if !filter.is_empty() && !filter.iter().any(|f| name.contains(f.as_str())) {
            continue;
        }
        match check() {
            Ok(()) => {
                passed += 1;
                println!("test {} ... ok", name);
            }
            Err(why) => {
                failed += 1;
                println!("test {} ... FAILED\n    {}", name, why);
            }
        }
    }
    let _ = std::fs::remove_dir_all(scratch_dir());
    // The closing line of the standard harness, which tools/test.sh counts.
    let verdict = if failed > 0 { "FAILED" } else { "ok" };
    println!(
        "\ntest result: {}. {} passed; {} failed",
        verdict, passed, failed
    );
    if failed > 0 {
        std::process::exit(1);
    }
}
