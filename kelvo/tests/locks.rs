//! What the writing subscribers' locks hold up: a slow output holds up the
//! records that must be written after it, and nothing else; a value's
//! `Debug`, run while a record is formatted, never waits on a lock that
//! another thread's record needs.

#[path = "support/buffer.rs"]
mod buffer;

use std::fmt;
use std::io::{self, Write};
use std::sync::mpsc;
use std::sync::{Arc, Condvar, Mutex};
use std::thread;
use std::time::Duration;

use buffer::Buffer;
use kelvo::fmt::{ChromeTrace, FlameGraph, JsonLines, LinePrinter, TreePrinter};
use kelvo::writer::Output;
use kelvo::{field, subscriber, Dispatch};

// Far beyond what a record takes, so that only a thread held on a lock misses it.
const WAIT: Duration = Duration::from_secs(5);

/// An output that holds the first write containing `pattern` until it is
/// opened, as a full pipe holds its writer; other writes go through.
struct Gate {
    pattern: &'static str,
    state: Mutex<(bool, bool)>, // (a write is held, open)
    changed: Condvar,
}

#[derive(Clone)]
struct GateWriter(Arc<Gate>);

impl Write for GateWriter {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        let gate = &*self.0;
        let mut state = gate.state.lock().unwrap();
        if !state.1 && String::from_utf8_lossy(bytes).contains(gate.pattern) {
            state.0 = true;
            gate.changed.notify_all();
            while !state.1 {
                state = gate.changed.wait(state).unwrap();
            }
        }
        Ok(bytes.len())
    }
    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

impl Gate {
    fn new(pattern: &'static str) -> Arc<Gate> {
        Arc::new(Gate {
            pattern,
            state: Mutex::new((false, false)),
            changed: Condvar::new(),
        })
    }

    fn output(self: &Arc<Gate>) -> Output {
        Output::new(GateWriter(Arc::clone(self)))
    }

    fn open(&self) {
        self.state.lock().unwrap().1 = true;
        self.changed.notify_all();
    }

    /// Whether a write is held, waiting for one at most `WAIT`.
    fn holds(&self) -> bool {
        let state = self.state.lock().unwrap();
        let (state, _) = self
            .changed
            .wait_timeout_while(state, WAIT, |state| !state.0)
            .unwrap();
        state.0
    }
}

/// Runs `stuck` on a thread until its write is held by `gate`, then
/// `other` on another thread: whether `other` ended while the write was
/// still held. The gate is opened in the end either way, so a thread held
/// up fails the case instead of hanging it.
fn ends_while_a_write_is_held(gate: &Gate, stuck: Job, other: Job) -> Result<(), &'static str> {
    let stuck = thread::spawn(stuck);
    let held = gate.holds();
    let (ended, done) = mpsc::channel();
    let other = thread::spawn(move || {
        other();
        let _ = ended.send(());
    });
    let result = match held {
        false => Err("the write to hold never came"),
        true => done
            .recv_timeout(WAIT)
            .map_err(|_| "held up by the stuck write"),
    };
    gate.open();
    stuck.join().unwrap();
    other.join().unwrap();
    result
}

type Job = Box<dyn FnOnce() + Send>;

/// A gate, the job whose write it holds, and the job that must not wait for it.
type Case = (Arc<Gate>, Job, Job);

/// The Chrome trace writes a span's entry when it is exited: a value
/// recorded on that span meanwhile is kept, not written.
fn chrome_record_during_exit() -> Case {
    let gate = Gate::new("\"ph\":\"X\"");
    let trace = ChromeTrace::to_output(gate.output());
    let span = subscriber::with_default(trace, || kelvo::info_span!("shared", n = 0));
    let other = span.clone();
    let stuck = move || drop(span.enter());
    (
        gate,
        Box::new(stuck),
        Box::new(move || {
            other.record("n", 1);
        }),
    )
}

/// The flame graph is written once, at the end: spans entered and left
/// while it is written are not drawn, but must not wait for it.
fn flame_span_during_finish() -> Case {
    let gate = Gate::new("<svg");
    let graph = FlameGraph::to_output(gate.output());
    let finishing = graph.clone();
    let other =
        move || subscriber::with_default(graph, || kelvo::info_span!("late").in_scope(|| ()));
    (gate, Box::new(move || finishing.finish()), Box::new(other))
}

#[test]
fn a_stuck_output_holds_up_no_record_that_writes_nothing() {
    let cases: [(&str, fn() -> Case); 2] = [
        ("chrome", chrome_record_during_exit),
        ("flame", flame_span_during_finish),
    ];
    for (name, case) in cases {
        let (gate, stuck, other) = case();
        assert_eq!(
            ends_while_a_write_is_held(&gate, stuck, other),
            Ok(()),
            "{}",
            name
        );
    }
}

/// What reaches the writer, a call at a time.
#[derive(Clone, Default)]
struct Calls(Arc<Mutex<Vec<String>>>);

impl Write for Calls {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        let call = String::from_utf8(bytes.to_vec()).unwrap();
        self.0.lock().unwrap().push(call);
        Ok(bytes.len())
    }
    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

#[test]
fn a_tree_marker_goes_out_with_the_line_it_names() {
    let calls = Calls::default();
    let printer = TreePrinter::to_output(Output::new(calls.clone())).without_durations();
    subscriber::with_default(printer, || {
        let first = kelvo::info_span!(target: "t", "first", n = 1);
        let _second = kelvo::info_span!(target: "t", parent: None, "second");
        first.in_scope(|| kelvo::info!(target: "t", "back"));
    });
    let calls = calls.0.lock().unwrap();
    // Not two writes, between which another record could come.
    assert!(
        calls.contains(&"↳ first{n=1}\n│ • INFO t: back\n".to_string()),
        "{:?}",
        calls
    );
}

/// A value whose `Debug` has another thread make a span and an event
/// through `dispatch`, and waits for it; each call and each wait in vain
/// is counted.
struct WaitsForAnother {
    dispatch: Dispatch,
    calls: Arc<Mutex<usize>>,
    late: Arc<Mutex<usize>>,
}

impl fmt::Debug for WaitsForAnother {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        *self.calls.lock().unwrap() += 1;
        let dispatch = self.dispatch.clone();
        let (ended, done) = mpsc::channel();
        thread::spawn(move || {
            subscriber::with_default(dispatch, || {
                kelvo::info_span!("other", n = 1).in_scope(|| kelvo::info!("from another thread"));
            });
            let _ = ended.send(());
        });
        if done.recv_timeout(WAIT).is_err() {
            *self.late.lock().unwrap() += 1;
        }
        f.write_str("waited")
    }
}

#[test]
fn a_debug_that_waits_for_another_threads_record_gets_it() {
    // Whether the format writes field values at all: the flame graph draws
    // names and times only, and never formats them.
    let cases: [(&str, bool, fn(Output) -> Dispatch); 5] = [
        ("line", true, |out| LinePrinter::to_output(out).into()),
        ("json", true, |out| JsonLines::to_output(out).into()),
        ("tree", true, |out| TreePrinter::to_output(out).into()),
        ("chrome", true, |out| ChromeTrace::to_output(out).into()),
        ("flame", false, |out| FlameGraph::to_output(out).into()),
    ];
    for (name, formats, make) in cases {
        let out = Buffer::default();
        let dispatch = make(Output::new(out.clone()));
        let (calls, late) = (Arc::new(Mutex::new(0)), Arc::new(Mutex::new(0)));
        let value = WaitsForAnother {
            dispatch: dispatch.clone(),
            calls: Arc::clone(&calls),
            late: Arc::clone(&late),
        };
        subscriber::with_default(dispatch, || {
            let span = kelvo::info_span!("mine", v = ?value);
            span.in_scope(|| kelvo::info!(v = ?value, "mine"));
            span.record("v", field::debug(&value));
        });
        drop(value);
        assert_eq!(*late.lock().unwrap(), 0, "{}", name);
        assert_eq!(*calls.lock().unwrap() > 0, formats, "{}", name);
        // What formats the value names the other thread's span.
        assert_eq!(
            out.text().contains("other"),
            formats,
            "{}: {}",
            name,
            out.text()
        );
    }
}
