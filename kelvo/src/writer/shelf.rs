//! The buffer of a buffered [`Output`](super::Output), which many threads
//! fill at once.
//!
//! A thread claims room for its record with one atomic add, copies the
//! record in with no lock held and adds what it copied to a second count.
//! The claim that does not fit closes the shelf: its thread waits until
//! the copies before it are done, writes them out with its own record
//! after them and opens the shelf again, while claims that came after it
//! wait for the opening and try again. So threads take no lock per record,
//! records are never split, and they reach the destination in the one
//! order of their claims.

use std::io;
use std::ptr::{self, NonNull};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;

use super::{Dest, BUFFER};
use crate::sync::{lock, wait_until};

pub(super) struct Shelf {
    // Bytes claimed; more than `BUFFER` while the shelf is closed.
    claimed: Count,
    // Bytes copied in, of those claimed.
    copied: Count,
    // `BUFFER` bytes, owned; the claims keep the copies apart.
    bytes: NonNull<u8>,
}

/// A count on cache lines of its own (two, which processors fetch in
/// pairs): a thread that adds its copy to one then does not wait for the
/// line that the next claim took away.
#[repr(align(128))]
struct Count(AtomicUsize);

// SAFETY: the bytes are owned; each byte is written by the one thread that
// claimed it and read by the thread that closed the shelf only after the
// copy was counted (release and acquire on `copied`), and written again
// only after the shelf reopened (release and acquire on `claimed`).
unsafe impl Send for Shelf {}
unsafe impl Sync for Shelf {}

impl Shelf {
    pub(super) fn new() -> Shelf {
        let bytes = Box::into_raw(vec![0u8; BUFFER].into_boxed_slice()) as *mut u8;
        Shelf {
            claimed: Count(AtomicUsize::new(0)),
            copied: Count(AtomicUsize::new(0)),
            // SAFETY: a box is never null.
            bytes: unsafe { NonNull::new_unchecked(bytes) },
        }
    }

    /// Puts `text`, shorter than `BUFFER`, on the shelf, writing the shelf
    /// to `dest` first when it is full.
    pub(super) fn put(&self, text: &[u8], dest: &Mutex<Dest>) {
        debug_assert!(text.len() < BUFFER);
        loop {
            let start = self.claimed.0.fetch_add(text.len(), Ordering::Acquire);
            if start + text.len() <= BUFFER {
                // SAFETY: `start..start + len` is within the bytes and
                // claimed by this thread alone until the shelf reopens,
                // which waits for the count below.
                unsafe {
                    let to = self.bytes.as_ptr().add(start);
                    ptr::copy_nonoverlapping(text.as_ptr(), to, text.len());
                }
                self.copied.0.fetch_add(text.len(), Ordering::Release);
                return;
            }
            // The claim that closes the shelf writes its record right after
            // the shelf's, in the order of the claims: tried again, it could
            // lose to the other threads' claims time after time.
            if self.closed_at(start, dest, &mut |dest| dest.out.write_all(text)) {
                return;
            }
        }
    }

    /// Writes what is on the shelf to `dest`, then does `then` with it
    /// (such as writing a record too big for the shelf, or flushing).
    pub(super) fn empty(&self, dest: &Mutex<Dest>, then: impl FnOnce(&mut Dest) -> io::Result<()>) {
        let mut then = Some(then);
        let mut then = |dest: &mut Dest| then.take().map_or(Ok(()), |then| then(dest));
        loop {
            let start = self.claimed.0.fetch_add(BUFFER + 1, Ordering::Acquire);
            if self.closed_at(start, dest, &mut then) {
                return;
            }
        }
    }

    /// After a claim at `start` that did not fit: when it closed the shelf,
    /// writes the shelf out, does `then`, reopens it and says `true`;
    /// otherwise waits for the thread that did.
    fn closed_at(
        &self,
        start: usize,
        dest: &Mutex<Dest>,
        then: &mut dyn FnMut(&mut Dest) -> io::Result<()>,
    ) -> bool {
        if start > BUFFER {
            // The thread that writes the shelf out holds `dest` meanwhile.
            let rest = || {
                drop(lock(dest));
                std::thread::yield_now();
            };
            wait_until(|| self.claimed.0.load(Ordering::Relaxed) <= BUFFER, rest);
            return false;
        }
        // Reopens also when writing panics, so that other threads go on.
        struct Reopen<'a>(&'a Shelf);
        impl Drop for Reopen<'_> {
            fn drop(&mut self) {
                self.0.copied.0.store(0, Ordering::Relaxed);
                self.0.claimed.0.store(0, Ordering::Release);
            }
        }
        let _reopen = Reopen(self);
        // The copies under way take a moment, unless their thread was
        // preempted: then `wait_until` yields to it.
        let copied = || self.copied.0.load(Ordering::Acquire) == start;
        wait_until(copied, std::thread::yield_now);
        // SAFETY: the first `start` bytes were copied in (acquired above),
        // and none is written again before the shelf reopens.
        let bytes = unsafe { std::slice::from_raw_parts(self.bytes.as_ptr(), start) };
        let mut dest = lock(dest);
        let written = match bytes.is_empty() {
            true => Ok(()),
            false => dest.out.write_all(bytes),
        };
        let written = written.and_then(|()| then(&mut dest));
        dest.check(written);
        true
    }
}

impl Drop for Shelf {
    fn drop(&mut self) {
        let bytes = ptr::slice_from_raw_parts_mut(self.bytes.as_ptr(), BUFFER);
        // SAFETY: made by `Box::into_raw` in `new`, of `BUFFER` bytes.
        drop(unsafe { Box::from_raw(bytes) });
    }
}
