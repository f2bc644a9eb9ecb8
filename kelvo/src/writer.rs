//! Where the writing subscribers send their text.
//!
//! An [`Output`] buffers what it is given, flushes when asked and when it is
//! dropped, and never fails: a subscriber has no caller to return an error
//! to, so the first I/O error is reported once on standard error and the
//! program goes on. Output to a terminal is flushed line by line, so that
//! what is printed shows up as it happens.
//!
//! ```
//! use kelvo::writer::Output;
//!
//! let mut out = Output::new(Vec::new());
//! out.write_str("one line\n");
//! out.flush();
//! ```

use std::fs::File;
use std::io::{self, BufWriter, Write};
use std::path::Path;

/// A buffered, flush-on-drop writer that reports its first error once.
pub struct Output {
    out: BufWriter<Box<dyn Write + Send>>,
    terminal: bool,
    reported: bool,
}

impl Output {
    /// Writes to `out`.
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
    /// let mut out = kelvo::writer::Output::create(&path).unwrap();
    /// out.write_str("saved\n");
    /// drop(out);
    /// assert_eq!(std::fs::read_to_string(&path).unwrap(), "saved\n");
    /// ```
    pub fn create(path: impl AsRef<Path>) -> io::Result<Output> {
        Ok(Output::new(File::create(path)?))
    }

    fn with_terminal(out: Box<dyn Write + Send>, terminal: bool) -> Output {
        Output {
            out: BufWriter::new(out),
            terminal,
            reported: false,
        }
    }

    /// Whether the output goes to a terminal (standard output or error only).
    ///
    /// ```
    /// assert!(!kelvo::writer::Output::new(Vec::new()).is_terminal());
    /// ```
    pub fn is_terminal(&self) -> bool {
        self.terminal
    }

    /// Writes `text`; a terminal sees it at once.
    ///
    /// ```
    /// kelvo::writer::Output::new(std::io::sink()).write_str("dropped\n");
    /// ```
    pub fn write_str(&mut self, text: &str) {
        let written = self.out.write_all(text.as_bytes());
        self.check(written);
        if self.terminal {
            self.flush();
        }
    }

    /// Sends what is buffered on to the writer.
    ///
    /// ```
    /// let mut out = kelvo::writer::Output::stdout();
    /// out.write_str("now\n");
    /// out.flush();
    /// ```
    pub fn flush(&mut self) {
        let flushed = self.out.flush();
        self.check(flushed);
    }

    fn check(&mut self, result: io::Result<()>) {
        if let Err(error) = result {
            if !self.reported {
                self.reported = true;
                eprintln!("kelvo: cannot write the output of a subscriber: {}", error);
            }
        }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        self.flush();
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
    fn buffers_until_flushed_or_dropped() {
        let probe = Probe::default();
        let mut out = Output::new(probe.clone());
        out.write_str("a\n");
        out.write_str("b\n");
        assert!(probe.calls.lock().unwrap().is_empty());
        out.flush();
        assert_eq!(probe.calls.lock().unwrap().concat(), b"a\nb\n");
        out.write_str("c\n");
        drop(out);
        assert_eq!(probe.calls.lock().unwrap().concat(), b"a\nb\nc\n");
    }

    #[test]
    fn an_error_is_reported_once_and_writing_goes_on() {
        let probe = Probe {
            broken: true,
            ..Probe::default()
        };
        let mut out = Output::new(probe.clone());
        for _ in 0..3 {
            out.write_str("lost\n");
            out.flush();
        }
        assert!(out.reported);
        drop(out);
        // Every flush tried again: the output was not given up after the first error.
        assert!(probe.calls.lock().unwrap().len() >= 3);
    }
}
