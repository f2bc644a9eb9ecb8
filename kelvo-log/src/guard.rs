//! The guard against a loop when both directions are installed.
//!
//! With [`KelvoLogger`](crate::KelvoLogger) as `log`'s logger and a
//! [`LogSubscriber`](crate::LogSubscriber) among kelvo's subscribers, a
//! record would go round for ever: `log` to kelvo to `log`. Each crossing
//! from one library to the other marks the thread; a record that arrives at
//! the other side while the mark is set has already reached both, and is
//! dropped there.

use std::cell::Cell;

thread_local! {
    static CROSSING: Cell<bool> = const { Cell::new(false) };
}

/// Runs `f` with this thread marked as crossing; `None`, without running it,
/// when the thread is already crossing. A thread whose locals are being
/// destroyed cannot be marked, so nothing crosses there either.
pub(crate) fn crossing<T>(f: impl FnOnce() -> T) -> Option<T> {
    let marked = CROSSING.try_with(|c| !c.replace(true)).unwrap_or(false);
    if !marked {
        return None;
    }
    // Cleared however `f` ends: a panicking `Display` must not silence the thread.
    struct Clear;
    impl Drop for Clear {
        fn drop(&mut self) {
            let _ = CROSSING.try_with(|c| c.set(false));
        }
    }
    let _clear = Clear;
    Some(f())
}
