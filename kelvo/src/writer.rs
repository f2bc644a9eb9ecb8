//! Where the writing subscribers send their text.
//!
//! An [`Output`] writes each record it is given at once, in one call, so
//! that records reach a pipe or a file whole, in order with what the
//! program prints itself, and nothing is left behind when the program ends.
//! [`Output::buffered`] keeps records in an 8 KiB buffer instead, for
//! speed; the [`FlushGuard`] it returns flushes when dropped, and what is
//! still buffered is also flushed when the process exits.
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
use std::sync::{Arc, Mutex};

use crate::exit::{self, Finish};
use crate::sync::lock;

/// The size of the buffer of [`Output::buffered`].
pub const BUFFER: usize = 8 * 1024;

/// A writer for whole records that reports its first error once; see the [module](self).
#[derive(Clone)]
pub struct Output {
    sink: Arc<Sink>,
}

struct Sink {
    dest: Mutex<Dest>,
    terminal: bool,
}

struct Dest {
    out: Box<dyn Write + Send>,
    // Only in buffered mode.
    buffer: Option<Vec<u8>>,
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
                dest: Mutex::new(Dest {
                    out,
                    buffer: None,
                    error: None,
                }),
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
            lock(&self.sink.dest).buffer = Some(Vec::with_capacity(BUFFER));
            exit::finish_at_exit(&self.sink);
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
        let mut dest = lock(&self.sink.dest);
        let dest = &mut *dest;
        let written = match &mut dest.buffer {
            None => dest
                .out
                .write_all(text.as_bytes())
                .and_then(|()| dest.out.flush()),
            Some(buffer) => {
                let mut written = Ok(());
                if buffer.len() + text.len() > BUFFER {
                    written = dest.out.write_all(buffer);
                    buffer.clear();
                }
                if text.len() >= BUFFER {
                    written = written.and_then(|()| dest.out.write_all(text.as_bytes()));
                } else {
                    buffer.extend_from_slice(text.as_bytes());
                }
                written
            }
        };
        dest.check(written);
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
    fn flush(&self) {
        let mut dest = lock(&self.dest);
        let dest = &mut *dest;
        let mut written = Ok(());
        if let Some(buffer) = &mut dest.buffer {
            if !buffer.is_empty() {
                written = dest.out.write_all(buffer);
                buffer.clear();
            }
        }
        let written = written.and_then(|()| dest.out.flush());
        dest.check(written);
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
    use std::sync::{Arc, Mutex};

    /// Counts the calls that reach it; fails every one when `broken`.
    #[derive(Clone, Default)]
    struct Probe {
        calls: Arc<Mutex<Vec<Vec<u8>>>>,
        broken: bool,
    }

    impl Write for Probe {
        fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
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
}
