//! Locks that survive a panic elsewhere, and waits on other threads.

use std::sync::{Mutex, MutexGuard, TryLockError};

/// Locks `mutex`, also after a thread panicked holding it: what a
/// subscriber keeps stays usable, and output goes on.
pub(crate) fn lock<T: ?Sized>(mutex: &Mutex<T>) -> MutexGuard<'_, T> {
    mutex
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner())
}

/// [`lock`], for a lock held briefly by many threads: tries it a while,
/// pausing longer each time, before the thread sleeps on it. A sleeping
/// waiter makes each unlock a system call, and a queue of them then
/// forms behind every holder.
pub(crate) fn lock_contended<T: ?Sized>(mutex: &Mutex<T>) -> MutexGuard<'_, T> {
    let mut pause = 1;
    for _ in 0..32 {
        match mutex.try_lock() {
            Ok(guard) => return guard,
            Err(TryLockError::Poisoned(poisoned)) => return poisoned.into_inner(),
            Err(TryLockError::WouldBlock) => {}
        }
        for _ in 0..pause {
            std::hint::spin_loop();
        }
        pause = (pause * 2).min(64);
    }
    lock(mutex)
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
