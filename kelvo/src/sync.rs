//! Locks that survive a panic elsewhere.

use std::sync::{Mutex, MutexGuard};

/// Locks `mutex`, also after a thread panicked holding it: what a
/// subscriber keeps stays usable, and output goes on.
pub(crate) fn lock<T: ?Sized>(mutex: &Mutex<T>) -> MutexGuard<'_, T> {
    mutex
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner())
}

/// Returns once `done` says so: looks again at once for a while, then
/// yields the processor between looks, then calls `rest`, for waits that
/// are short but may outlast a preempted thread.
pub(crate) fn wait_until(mut done: impl FnMut() -> bool, rest: impl Fn()) {
    let mut looks = 0u32;
    while !done() {
        looks = looks.saturating_add(1);
        match looks {
            0..=63 => std::hint::spin_loop(),
            64..=127 => std::thread::yield_now(),
            _ => rest(),
        }
    }
}
