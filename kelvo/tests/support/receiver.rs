//! The test collector, `tests/otlp-receiver/receiver.js` under node: each
//! request it decodes with the OpenTelemetry project's generated protobuf
//! code comes back here as one JSON value.

use std::io::{BufRead, BufReader, Write};
use std::path::PathBuf;
use std::process::{Child, Command, Stdio};
use std::sync::{Arc, Condvar, Mutex, Once};
use std::thread;
use std::time::{Duration, Instant};

use super::json::{self, Json};

pub struct Receiver {
    child: Child,
    pub port: u16,
    seen: Arc<(Mutex<Vec<Json>>, Condvar)>,
}

fn folder() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("../tests/otlp-receiver")
}

/// Whether node and the receiver's packages are there. Without them the
/// tests say so and pass, unless `KELVO_OTLP_REQUIRED` is set (as
/// `tools/check-otlp.sh` does after installing them): then they fail.
pub fn available() -> bool {
    let node = Command::new("node")
        .arg("--version")
        .output()
        .map(|o| o.status.success())
        .unwrap_or(false);
    let packages =
        folder().join("node_modules/@opentelemetry/otlp-transformer/build/src/generated/root.js");
    let missing = match (node, packages.exists()) {
        (true, true) => return true,
        (false, _) => "node is not installed",
        (true, false) => {
            "the receiver's npm packages are not installed (npm ci in tests/otlp-receiver)"
        }
    };
    if std::env::var_os("KELVO_OTLP_REQUIRED").is_some() {
        panic!("the OTLP receiver cannot run: {}", missing);
    }
    // Once per process, and past the test harness's capture, which keeps
    // the output of passing tests to itself.
    static SAID: Once = Once::new();
    SAID.call_once(|| {
        let line = format!(
            "SKIPPED: the OTLP receiver tests: {}; tools/check-otlp.sh installs it\n",
            missing
        );
        let _ = std::io::stderr().write_all(line.as_bytes());
    });
    false
}

impl Receiver {
    /// Starts the receiver on any free port, answering `answers` (see receiver.js).
    pub fn start(answers: &str) -> Receiver {
        Receiver::start_on(0, answers)
    }

    pub fn start_on(port: u16, answers: &str) -> Receiver {
        let mut child = Command::new("node")
            .arg(folder().join("receiver.js"))
            .args(["--port", &port.to_string(), "--answers", answers])
            .stdin(Stdio::piped())
            .stdout(Stdio::piped())
            .spawn()
            .expect("node runs");
        let mut lines = BufReader::new(child.stdout.take().unwrap()).lines();
        let first = lines
            .next()
            .expect("the receiver says where it listens")
            .unwrap();
        let port = json::parse(&first)
            .unwrap()
            .get("listening")
            .as_u64()
            .expect("a port") as u16;
        let seen = Arc::new((Mutex::new(Vec::new()), Condvar::new()));
        let sink = Arc::clone(&seen);
        thread::spawn(move || {
            for line in lines {
                let request = json::parse(&line.unwrap()).expect("the receiver writes JSON");
                sink.0.lock().unwrap().push(request);
                sink.1.notify_all();
            }
        });
        Receiver { child, port, seen }
    }

    pub fn url(&self) -> String {
        format!("http://127.0.0.1:{}/v1/traces", self.port)
    }

    /// The requests so far. The collector answers after it writes a
    /// request's line, but this side may not have read it yet: after an
    /// export, wait for what it sent instead.
    pub fn requests(&self) -> Vec<Json> {
        self.seen.0.lock().unwrap().clone()
    }

    /// Waits up to `timeout` until `enough` says yes to the requests; the requests by then.
    pub fn wait(&self, timeout: Duration, enough: impl Fn(&[Json]) -> bool) -> Vec<Json> {
        let deadline = Instant::now() + timeout;
        let mut seen = self.seen.0.lock().unwrap();
        while !enough(&seen) {
            let left = match deadline.checked_duration_since(Instant::now()) {
                Some(left) => left,
                None => break,
            };
            seen = self.seen.1.wait_timeout(seen, left).unwrap().0;
        }
        seen.clone()
    }

    pub fn wait_requests(&self, n: usize, timeout: Duration) -> Vec<Json> {
        self.wait(timeout, |requests| requests.len() >= n)
    }

    /// Every span of the requests answered 200, in order, once there are `n`.
    pub fn accepted_spans(&self, n: usize, timeout: Duration) -> Vec<Json> {
        let accepted = |requests: &[Json]| {
            spans(
                requests
                    .iter()
                    .filter(|r| r.get("answer").as_str() == Some("200")),
            )
        };
        accepted(&self.wait(timeout, |requests| accepted(requests).len() >= n))
    }
}

/// The spans of `requests`, in order.
pub fn spans<'a>(requests: impl Iterator<Item = &'a Json>) -> Vec<Json> {
    let mut out = Vec::new();
    for request in requests {
        assert_eq!(request.get("error"), &Json::Null, "the request decodes");
        for resource in request.get("resourceSpans").as_array() {
            for scope in resource.get("scopeSpans").as_array() {
                out.extend(scope.get("spans").as_array().iter().cloned());
            }
        }
    }
    out
}

impl Drop for Receiver {
    fn drop(&mut self) {
        let _ = self.child.kill();
        let _ = self.child.wait();
    }
}
