//! Where the writing subscribers send their text.
//!
//! An [`Output`] writes each record it is given at once, in one call, so
//! that records reach a pipe or a file whole, in order with what the
//! program prints itself, and nothing is left behind when the program ends.
//! [`Output::buffered`] keeps records in an 8 KiB buffer instead, for
//! speed; the [`FlushGuard`] it returns flushes when dropped, and what is
//! still buffered is also flushed when the process exits. Threads fill that
//! buffer at once, without a lock per record: each record still goes out
//! whole, in one order for all threads, the order in which they gave them.
//!
//! An output never fails: a subscriber has no caller to return an error
//! to, so the first I/O error is reported once on standard error (unless it
//! is a closed pipe) and kept for [`Output::error`], and the program goes
//! on. Clones write to the same destination.
//!
//! ```
//! use kelvo::writer::Output;
//!
//! let out = Output::new(Vec::new());
//! out.write_str("one line\n");
//! ```

use std::fs::File;
use std::io::{self, Write};
use std::path::Path;
use std::ptr;
use std::sync::atomic::{AtomicPtr, Ordering};
use std::sync::{Arc, Mutex};

use crate::exit::{self, Finish};
use crate::sync::{lock, lock_contended};

mod shelf;

use shelf::Shelf;

/// The size of the buffer of [`Output::buffered`].
pub const BUFFER: usize = 8 * 1024;

/// A writer for whole records that reports its first error once; see the [module](self).
#[derive(Clone)]
pub struct Output {
    sink: Arc<Sink>,
}

struct Sink {
    dest: Mutex<Dest>,
    // Null until the output is buffered; then owned, and kept to the end.
    shelf: AtomicPtr<Shelf>,
    terminal: bool,
}

struct Dest {
    out: Box<dyn Write + Send>,
    // The first error.
    error: Option<String>,
}

impl Output {
    /// Writes to `out`, a record at a time.
    ///
    /// ```
    /// let out = kelvo::writer::Output::new(std::io::sink());
    /// assert!(!out.is_terminal());
    /// ```
    pub fn new(out: impl Write + Send + 'static) -> Output {
        Output::with_terminal(Box::new(out), false)
    }

    /// Writes to standard output.
    ///
    /// ```
    /// let out = kelvo::writer::Output::stdout();
    /// ```
    pub fn stdout() -> Output {
        Output::with_terminal(Box::new(io::stdout()), is_terminal(1))
    }

    /// Writes to standard error.
    ///
    /// ```
    /// let out = kelvo::writer::Output::stderr();
    /// ```
    pub fn stderr() -> Output {
        Output::with_terminal(Box::new(io::stderr()), is_terminal(2))
    }

    /// Writes to a new file at `path`, replacing one that is there.
    ///
    /// ```
    /// let path = std::env::temp_dir().join("kelvo-writer-doc.txt");
    /// let out = kelvo::writer::Output::create(&path).unwrap();
    /// out.write_str("saved\n");
    /// assert_eq!(std::fs::read_to_string(&path).unwrap(), "saved\n");
    /// ```
    pub fn create(path: impl AsRef<Path>) -> io::Result<Output> {
        Ok(Output::new(File::create(path)?))
    }

    fn with_terminal(out: Box<dyn Write + Send>, terminal: bool) -> Output {
        Output {
            sink: Arc::new(Sink {
                dest: Mutex::new(Dest { out, error: None }),
                shelf: AtomicPtr::new(ptr::null_mut()),
                terminal,
            }),
        }
    }

    /// The same destination, buffered: records are written when
    /// [`BUFFER`] bytes have gathered, on [`flush`](Output::flush), when the
    /// guard drops and when the process exits. Keep the guard in `main`.
    /// Output to a terminal stays unbuffered.
    ///
    /// ```
    /// use kelvo::{json::JsonLines, writer::Output};
    ///
    /// let (out, _flush) = Output::stdout().buffered();
    /// kelvo::subscriber::with_default(JsonLines::to_output(out), || kelvo::info!("fast"));
    /// ```
    pub fn buffered(self) -> (Output, FlushGuard) {
        if !self.sink.terminal {
            let shelf = Box::into_raw(Box::new(Shelf::new()));
            let set = self.sink.shelf.compare_exchange(
                ptr::null_mut(),
                shelf,
                Ordering::AcqRel,
                Ordering::Acquire,
            );
            match set {
                Ok(_) => exit::finish_at_exit(&self.sink),
                // SAFETY: not shared: another call buffered the output first.
                Err(_) => drop(unsafe { Box::from_raw(shelf) }),
            }
        }
        let guard = FlushGuard {
            output: self.clone(),
        };
        (self, guard)
    }

    /// Whether the output goes to a terminal (standard output or error only).
    ///
    /// ```
    /// assert!(!kelvo::writer::Output::new(Vec::new()).is_terminal());
    /// ```
    pub fn is_terminal(&self) -> bool {
        self.sink.terminal
    }

    /// Writes `text`, one or more whole records.
    ///
    /// ```
    /// kelvo::writer::Output::new(std::io::sink()).write_str("dropped\n");
    /// ```
    pub fn write_str(&self, text: &str) {
        let text = text.as_bytes();
        match self.sink.shelf() {
            // A record as big as the shelf gains nothing from it: it goes
            // out at once, after what the shelf holds.
            Some(shelf) if text.len() < BUFFER => shelf.put(text, &self.sink.dest),
            Some(shelf) => shelf.empty(&self.sink.dest, |dest| dest.out.write_all(text)),
            None => {
                let mut dest = lock_contended(&self.sink.dest);
                let written = dest.out.write_all(text).and_then(|()| dest.out.flush());
                dest.check(written);
            }
        }
    }

    /// The first error met in writing, if there was one: a program that
    /// must know whether its output was written asks after
    /// [`flush`](Output::flush) or the subscriber's `finish`.
    ///
    /// ```
    /// let out = kelvo::writer::Output::new(Vec::new());
    /// out.write_str("kept\n");
    /// assert_eq!(out.error(), None);
    /// ```
    pub fn error(&self) -> Option<String> {
        lock(&self.sink.dest).error.clone()
    }

    /// Writes what is buffered.
    ///
    /// ```
    /// let out = kelvo::writer::Output::stdout();
    /// out.write_str("now\n");
    /// out.flush();
    /// ```
    pub fn flush(&self) {
        self.sink.flush();
    }
}

impl Sink {
    fn shelf(&self) -> Option<&Shelf> {
        // SAFETY: once set, the shelf lives as long as the sink.
        unsafe { self.shelf.load(Ordering::Acquire).as_ref() }
    }

    fn flush(&self) {
        let flush = |dest: &mut Dest| dest.out.flush();
        match self.shelf() {
            Some(shelf) => shelf.empty(&self.dest, flush),
            None => {
                let mut dest = lock(&self.dest);
                let flushed = flush(&mut dest);
                dest.check(flushed);
            }
        }
    }
}

impl Finish for Sink {
    fn finish(&self) {
        self.flush();
    }
}

impl Drop for Sink {
    fn drop(&mut self) {
        self.flush();
        let shelf = *self.shelf.get_mut();
        if !shelf.is_null() {
            // SAFETY: made by `Box::into_raw` in `buffered`; the last user is gone.
            drop(unsafe { Box::from_raw(shelf) });
        }
    }
}

impl Dest {
    fn check(&mut self, result: io::Result<()>) {
        if let Err(error) = result {
            if self.error.is_none() {
                self.error = Some(error.to_string());
                // A reader that went away (`app | head`) is no fault to report.
                if error.kind() != io::ErrorKind::BrokenPipe {
                    eprintln!("kelvo: cannot write the output of a subscriber: {}", error);
                }
            }
        }
    }
}

/// Flushes a buffered [`Output`] when dropped; made by [`Output::buffered`].
#[must_use = "the output is flushed when the guard is dropped"]
pub struct FlushGuard {
    output: Output,
}

impl Drop for FlushGuard {
    fn drop(&mut self) {
        self.output.flush();
    }
}

/// Whether the file descriptor `fd` is a terminal; std has no stable way on Rust 1.63.
#[cfg(unix)]
fn is_terminal(fd: i32) -> bool {
    use std::os::raw::c_int;
    extern "C" {
        fn isatty(fd: c_int) -> c_int;
    }
    // SAFETY: isatty only inspects the descriptor and accepts any value.
    unsafe { isatty(fd) == 1 }
}

#[cfg(not(unix))]
fn is_terminal(_fd: i32) -> bool {
    false
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::sync::atomic::AtomicBool;
    use std::sync::{mpsc, Arc, Mutex};
    use std::time::Duration;

    /// Counts the calls that reach it; fails every one when `broken`, and
    /// panics at the first while `panics` is set.
    #[derive(Clone, Default)]
    struct Probe {
        calls: Arc<Mutex<Vec<Vec<u8>>>>,
        broken: bool,
        panics: Arc<AtomicBool>,
    }

    impl Write for Probe {
        fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
            if self.panics.swap(false, Ordering::Relaxed) {
                panic!("the writer fails");
            }
            self.calls.lock().unwrap().push(bytes.to_vec());
            match self.broken {
                true => Err(io::Error::new(io::ErrorKind::Other, "disk full")),
                false => Ok(bytes.len()),
            }
        }
        fn flush(&mut self) -> io::Result<()> {
            Ok(())
        }
    }

    #[test]
    fn writes_each_record_at_once_unless_buffered() {
        let probe = Probe::default();
        let out = Output::new(probe.clone());
        out.write_str("a\n");
        assert_eq!(probe.calls.lock().unwrap().concat(), b"a\n");

        let probe = Probe::default();
        let (out, guard) = Output::new(probe.clone()).buffered();
        out.write_str("a\n");
        out.write_str("b\n");
        assert!(probe.calls.lock().unwrap().is_empty());
        out.flush();
        assert_eq!(probe.calls.lock().unwrap().concat(), b"a\nb\n");
        out.write_str("c\n");
        drop(guard);
        assert_eq!(probe.calls.lock().unwrap().concat(), b"a\nb\nc\n");
        // A full buffer goes out whole, then the record that did not fit is kept.
        let big = "x".repeat(BUFFER - 1) + "\n";
        out.write_str(&big);
        out.write_str("d\n");
        assert_eq!(probe.calls.lock().unwrap().concat().len(), 6 + BUFFER);
    }

    #[test]
    fn an_error_is_reported_once_and_writing_goes_on() {
        let probe = Probe {
            broken: true,
            ..Probe::default()
        };
        let out = Output::new(probe.clone());
        for _ in 0..3 {
            out.write_str("lost\n");
        }
        assert_eq!(out.error().as_deref(), Some("disk full"));
        drop(out);
        // Every record was tried: the output was not given up after the first error.
        assert!(probe.calls.lock().unwrap().len() >= 3);
    }

    /// Runs `f` on a thread of its own, and fails when it hangs.
    fn in_time(f: impl FnOnce() + Send + 'static) {
        let (done, finished) = mpsc::channel();
        std::thread::spawn(move || {
            f();
            done.send(()).unwrap();
        });
        match finished.recv_timeout(Duration::from_secs(30)) {
            Ok(()) => {}
            Err(mpsc::RecvTimeoutError::Timeout) => panic!("hung"),
            Err(mpsc::RecvTimeoutError::Disconnected) => panic!("failed"),
        }
    }

    /// Record `n` of thread `t`: lengths vary, a few fill the buffer or
    /// do not fit in it.
    fn record(t: usize, n: usize) -> String {
        let head = format!("{} {} ", t, n);
        let len = match n % 97 {
            0 => BUFFER + 100,
            1 => BUFFER,
            2 => BUFFER - 1,
            _ => head.len() + 1 + n * 37 % 300,
        };
        let pad = "x".repeat(len - head.len() - 1);
        head + &pad + "\n"
    }

    const THREADS: usize = 8;
    const RECORDS: usize = 2000;

    /// Each thread's records, written by `THREADS` threads at once.
    fn written_by_threads(out: Output) {
        let done = AtomicBool::new(false);
        std::thread::scope(|s| {
            let writers: Vec<_> = (0..THREADS)
                .map(|t| {
                    let out = &out;
                    s.spawn(move || (0..RECORDS).for_each(|n| out.write_str(&record(t, n))))
                })
                .collect();
            // Flushes from another thread meanwhile.
            s.spawn(|| {
                while !done.load(Ordering::Relaxed) {
                    out.flush();
                }
            });
            for writer in writers {
                writer.join().unwrap();
            }
            done.store(true, Ordering::Relaxed);
        });
    }

    #[test]
    fn threads_buffer_whole_records_each_in_its_own_order() {
        let probe = Probe::default();
        let (out, guard) = Output::new(probe.clone()).buffered();
        // What `in_time` leaves behind when it hangs is what it owns.
        in_time(move || {
            written_by_threads(out);
            drop(guard);
        });
        let mut next = [0; THREADS];
        for call in probe.calls.lock().unwrap().iter() {
            let text = std::str::from_utf8(call).unwrap();
            assert!(text.ends_with('\n'), "a write ends inside a record");
            let records = text.lines().count();
            assert!(call.len() <= BUFFER || records == 1, "{} bytes", call.len());
            for line in text.lines() {
                let mut words = line.split(' ').map(|w| w.parse::<usize>());
                let (t, n) = match (words.next(), words.next()) {
                    (Some(Ok(t)), Some(Ok(n))) if t < THREADS => (t, n),
                    _ => panic!("a mangled record: {:.40}", line),
                };
                assert_eq!(format!("{}\n", line), record(t, n), "a mangled record");
                assert_eq!(n, next[t], "out of order or lost in thread {}", t);
                next[t] += 1;
            }
        }
        assert_eq!(next, [RECORDS; THREADS]);
    }

    #[test]
    fn a_writer_that_panics_leaves_the_buffer_open() {
        let probe = Probe::default();
        let (out, guard) = Output::new(probe.clone()).buffered();
        probe.panics.store(true, Ordering::Relaxed);
        let big = "x".repeat(BUFFER) + "\n";
        let write = std::panic::AssertUnwindSafe(|| out.write_str(&big));
        assert!(std::panic::catch_unwind(write).is_err());
        in_time(move || {
            out.write_str("after\n");
            drop(guard);
        });
        assert_eq!(probe.calls.lock().unwrap().concat(), b"after\n");
    }
}
