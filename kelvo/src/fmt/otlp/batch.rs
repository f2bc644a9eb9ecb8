//! The batch exporter: a bounded queue of closed spans, and one background
//! thread that sends them. The instrumented threads only ever push to the
//! queue; when it is full, the span is dropped and counted.

use std::collections::VecDeque;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Arc, Condvar, Mutex, MutexGuard};
use std::thread;
use std::time::{Duration, Instant};

use super::config::Batch;
use super::endpoint::Endpoint;
use super::http::{self, Outcome};
use super::proto;
use super::record::{Resource, SpanRecord};
use crate::exit::{self, Finish};
use crate::subscriber::exclusive;
use crate::sync::lock;

/// What the exporter has done so far.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct Stats {
    /// Spans the collector accepted.
    pub exported: u64,
    /// Spans dropped because the queue was full.
    pub dropped: u64,
    /// Spans lost because their export failed, retries included, or was
    /// still going on when the shutdown bound was reached.
    pub failed: u64,
}

/// Where the spans go, and as whom.
pub(crate) struct Destination {
    pub endpoint: Endpoint,
    pub resource: Resource,
    pub scope: (&'static str, &'static str),
    pub request_timeout: Duration,
}

pub(crate) struct Batcher {
    shared: Arc<Shared>,
}

struct Shared {
    settings: Batch,
    destination: Destination,
    queue: Mutex<Queue>,
    // The worker waits on `wake`; flushes and the shutdown wait on `done`.
    wake: Condvar,
    done: Condvar,
    dropped: AtomicU64,
    exported: AtomicU64,
    failed: AtomicU64,
}

#[derive(Default)]
struct Queue {
    spans: VecDeque<SpanRecord>,
    // Flushes asked for, and the last one the worker has finished.
    flush_asked: u64,
    flush_done: u64,
    // Set by the shutdown: export what is queued until then, and stop.
    closing: Option<Instant>,
    stopped: bool,
    // The spans being sent; counted as lost when the shutdown bound passes first.
    in_flight: usize,
    abandoned: bool,
    // What was said on standard error, so that each is said once.
    told_drops: bool,
    told_failure: bool,
    told_summary: bool,
}

// Retries of one batch: at most this many attempts, the waits doubling from the first.
const ATTEMPTS: u32 = 6;
const FIRST_BACKOFF: Duration = Duration::from_millis(100);

/// `wait` from now. Waits longer than ten years (a setting of `u64::MAX`
/// ms, a hostile `Retry-After`) are cut to that, not an overflow.
fn later(wait: Duration) -> Instant {
    Instant::now() + wait.min(Duration::from_secs(10 * 365 * 24 * 3600))
}

impl Batcher {
    pub fn start(settings: Batch, destination: Destination) -> Batcher {
        let shared = Arc::new(Shared {
            settings,
            destination,
            queue: Mutex::new(Queue::default()),
            wake: Condvar::new(),
            done: Condvar::new(),
            dropped: AtomicU64::new(0),
            exported: AtomicU64::new(0),
            failed: AtomicU64::new(0),
        });
        let worker = Arc::clone(&shared);
        let started = thread::Builder::new()
            .name("kelvo-otlp".into())
            // The thread records nothing itself, so its own work (through an
            // instrumented allocator, say) never feeds the queue it drains.
            .spawn(move || guarded(|| worker.run()));
        if let Err(error) = started {
            eprintln!(
                "kelvo otlp: no export thread ({}): spans will be dropped",
                error
            );
            shared.lock().stopped = true;
        }
        exit::finish_at_exit(&shared);
        Batcher { shared }
    }

    /// Queues a closed span, or drops it when the queue is full.
    pub fn push(&self, span: SpanRecord) {
        let shared = &*self.shared;
        let mut queue = shared.lock();
        if queue.spans.len() >= shared.settings.max_queue || queue.stopped {
            drop(queue);
            shared.dropped.fetch_add(1, Ordering::Relaxed);
            return;
        }
        queue.spans.push_back(span);
        // Only a full batch wakes the worker early; otherwise its timer does.
        let full = queue.spans.len() == shared.settings.max_batch;
        drop(queue);
        if full {
            shared.wake.notify_one();
        }
    }

    pub fn stats(&self) -> Stats {
        self.shared.stats()
    }

    /// Exports what is queued now; whether that ended within `timeout`.
    pub fn flush(&self, timeout: Duration) -> bool {
        guarded(|| self.flush_within(timeout))
    }

    fn flush_within(&self, timeout: Duration) -> bool {
        let shared = &*self.shared;
        let deadline = later(timeout);
        let mut queue = shared.lock();
        queue.flush_asked += 1;
        let asked = queue.flush_asked;
        shared.wake.notify_one();
        let (queue, _) = shared.wait_until(&shared.done, queue, deadline, |queue| {
            queue.flush_done >= asked || queue.stopped
        });
        queue.flush_done >= asked
    }

    /// Exports what is queued and stops the worker, waiting at most the
    /// shutdown bound. Later spans are dropped.
    pub fn shutdown(&self) -> bool {
        self.shared.shutdown()
    }
}

impl Drop for Batcher {
    fn drop(&mut self) {
        self.shared.shutdown();
    }
}

impl Shared {
    fn lock(&self) -> MutexGuard<'_, Queue> {
        lock(&self.queue)
    }

    /// Waits on `signal` until `ready` holds or `deadline` passes; whether it holds.
    fn wait_until<'a>(
        &self,
        signal: &Condvar,
        mut queue: MutexGuard<'a, Queue>,
        deadline: Instant,
        ready: impl Fn(&Queue) -> bool,
    ) -> (MutexGuard<'a, Queue>, bool) {
        while !ready(&queue) {
            let left = match deadline.checked_duration_since(Instant::now()) {
                Some(left) if !left.is_zero() => left,
                _ => return (queue, false),
            };
            queue = signal
                .wait_timeout(queue, left)
                .unwrap_or_else(|e| e.into_inner())
                .0;
        }
        (queue, true)
    }

    fn stats(&self) -> Stats {
        Stats {
            exported: self.exported.load(Ordering::Relaxed),
            dropped: self.dropped.load(Ordering::Relaxed),
            failed: self.failed.load(Ordering::Relaxed),
        }
    }

    fn shutdown(&self) -> bool {
        guarded(|| self.shut_down())
    }

    fn shut_down(&self) -> bool {
        let deadline = later(self.settings.shutdown_timeout);
        let mut queue = self.lock();
        if queue.closing.is_none() {
            queue.closing = Some(deadline);
            self.wake.notify_one();
        }
        let (mut queue, finished) =
            self.wait_until(&self.done, queue, deadline, |queue| queue.stopped);
        if !finished {
            // What is left is lost: count it, and take no more.
            let left = (queue.spans.len() + queue.in_flight) as u64;
            queue.spans.clear();
            queue.stopped = true;
            queue.abandoned = true;
            self.failed.fetch_add(left, Ordering::Relaxed);
        }
        let told = std::mem::replace(&mut queue.told_summary, true);
        drop(queue);
        let stats = self.stats();
        if !told && (stats.dropped > 0 || stats.failed > 0) {
            eprintln!(
                "kelvo otlp: {} span(s) dropped because the export queue ({}) was full, {} lost because their export to {} failed or did not finish in time; {} exported",
                stats.dropped, self.settings.max_queue, stats.failed, self.destination.endpoint, stats.exported
            );
        }
        finished
    }

    fn run(&self) {
        let mut next = later(self.settings.delay);
        loop {
            let (batch, flush, closing) = {
                let mut queue = self.lock();
                loop {
                    let due = queue.closing.is_some()
                        || queue.flush_asked > queue.flush_done
                        || queue.spans.len() >= self.settings.max_batch
                        || Instant::now() >= next;
                    if due {
                        break;
                    }
                    let left = next.saturating_duration_since(Instant::now());
                    queue = self
                        .wake
                        .wait_timeout(queue, left)
                        .unwrap_or_else(|e| e.into_inner())
                        .0;
                }
                let take = queue.spans.len().min(self.settings.max_batch);
                let batch: Vec<SpanRecord> = queue.spans.drain(..take).collect();
                queue.in_flight = batch.len();
                let tell = self.tell_drops(&mut queue);
                let taken = (batch, queue.flush_asked, queue.closing);
                // Said outside the lock: a slow standard error must not hold up the queue.
                drop(queue);
                if tell {
                    eprintln!(
                        "kelvo otlp: the export queue is full ({} spans): spans are being dropped",
                        self.settings.max_queue
                    );
                }
                taken
            };
            let sent = match batch.is_empty() {
                true => Ok(()),
                false => self.export(&batch, closing),
            };
            let mut queue = self.lock();
            queue.in_flight = 0;
            // After the shutdown gave up on it, the batch is already counted.
            let failure = match queue.abandoned {
                true => None,
                false => self.account(&mut queue, batch.len(), sent),
            };
            if let Some(why) = failure {
                // Formatted and said outside the lock, as the drops above.
                drop(queue);
                eprintln!(
                    "kelvo otlp: {} span(s) not exported to {}: {}",
                    batch.len(),
                    self.destination.endpoint,
                    why
                );
                queue = self.lock();
            }
            let more = queue.spans.len() >= self.settings.max_batch
                || (!queue.spans.is_empty() && (closing.is_some() || flush > queue.flush_done));
            if more && !queue.stopped {
                continue;
            }
            queue.flush_done = queue.flush_done.max(flush);
            if queue.closing.is_some() && queue.spans.is_empty() {
                queue.stopped = true;
            }
            let stopped = queue.stopped;
            drop(queue);
            self.done.notify_all();
            if stopped {
                return;
            }
            next = later(self.settings.delay);
        }
    }

    /// Whether to say, now, that spans are being dropped: once.
    fn tell_drops(&self, queue: &mut Queue) -> bool {
        let tell = !queue.told_drops && self.dropped.load(Ordering::Relaxed) > 0;
        queue.told_drops |= tell;
        tell
    }

    /// Waits before a retry; a shutdown cuts the wait short.
    fn pause(&self, wait: Duration) {
        // Woken early or not, the retry follows.
        let _ = self.wait_until(&self.wake, self.lock(), later(wait), |queue| {
            queue.closing.is_some()
        });
    }

    /// Counts what became of `spans` spans; why the first failure failed, to be said.
    fn account(&self, queue: &mut Queue, spans: usize, sent: Result<(), String>) -> Option<String> {
        match sent {
            Ok(()) => {
                self.exported.fetch_add(spans as u64, Ordering::Relaxed);
                None
            }
            Err(why) => {
                self.failed.fetch_add(spans as u64, Ordering::Relaxed);
                let tell = !queue.told_failure;
                queue.told_failure = true;
                tell.then_some(why)
            }
        }
    }

    /// Sends one batch, retrying with backoff within the export bound (and
    /// the shutdown bound, once closing).
    fn export(&self, batch: &[SpanRecord], closing: Option<Instant>) -> Result<(), String> {
        let destination = &self.destination;
        let body = proto::export_request(&destination.resource, destination.scope, batch);
        let mut deadline = later(self.settings.export_timeout);
        let mut backoff = FIRST_BACKOFF;
        let mut attempt = 1;
        loop {
            // A shutdown asked for during the retries shortens them.
            if let Some(closing) = closing.or(self.lock().closing) {
                deadline = deadline.min(closing);
            }
            let request_deadline = deadline.min(later(destination.request_timeout));
            let (why, after) = match http::post(&destination.endpoint, &body, request_deadline) {
                Outcome::Sent => return Ok(()),
                Outcome::Failed(why) => return Err(why),
                Outcome::Retry { why, after } => (why, after),
            };
            let wait = after.unwrap_or(backoff);
            if attempt == ATTEMPTS || later(wait) >= deadline {
                return Err(format!("{}, after {} attempt(s)", why, attempt));
            }
            self.pause(wait);
            backoff *= 2;
            attempt += 1;
        }
    }
}

/// A normal process exit (a return from `main`, `std::process::exit`, a
/// panic out of `main`) shuts down every exporter still alive, each within
/// its bound, so that a subscriber installed for good (never dropped) loses
/// nothing.
impl Finish for Shared {
    fn finish(&self) {
        self.shutdown();
    }
}

/// Runs `f` with this thread marked as inside a subscriber, so that what
/// `f` causes while it holds the queue (an instrumented allocator freeing
/// spans, say) is dropped instead of coming back for the queue's lock. A
/// thread already inside one drops such records anyway, and runs `f` as it is.
fn guarded<T>(f: impl FnOnce() -> T) -> T {
    let mut f = Some(f);
    if let Some(Some(answer)) = exclusive(|| f.take().map(|f| f())) {
        return answer;
    }
    (f.take().expect("`f` has not run"))()
}
