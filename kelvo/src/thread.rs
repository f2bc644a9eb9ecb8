//! The number of the current thread.

use std::cell::Cell;
use std::sync::atomic::{AtomicU64, Ordering};

// Threads are numbered from 1 in the order they first ask; the number is
// kept in a thread-local without destructor, readable until the thread
// ends, and never given to another thread.
static THREADS: AtomicU64 = AtomicU64::new(0);

thread_local! {
    static NUMBER: Cell<u64> = const { Cell::new(0) };
}

/// This thread's number, unique in the process; 0 only while the thread's
/// thread-locals cannot be read.
#[inline]
pub(crate) fn thread_number() -> u64 {
    NUMBER
        .try_with(|number| match number.get() {
            0 => {
                let new = THREADS.fetch_add(1, Ordering::Relaxed) + 1;
                number.set(new);
                new
            }
            known => known,
        })
        .unwrap_or(0)
}
