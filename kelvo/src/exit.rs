//! Finishing output when the process exits.
//!
//! The global default subscriber is never dropped, and neither is a
//! subscriber kept in a `static`: what such a subscriber still holds (a
//! buffer, the end of a trace, a whole flame graph) is written by a hook
//! that the C library runs at exit. It runs when `main` returns, on
//! `std::process::exit`, and after a panic unwinds out of `main`; not on
//! `abort` or a signal.

use std::sync::{Arc, Mutex, Once, Weak};

use crate::sync::lock;

/// Something that writes what it still holds.
pub(crate) trait Finish: Send + Sync {
    fn finish(&self);
}

static PENDING: Mutex<Vec<Weak<dyn Finish>>> = Mutex::new(Vec::new());
static HOOK: Once = Once::new();

/// Has `item` finished at exit, unless it is gone by then.
pub(crate) fn finish_at_exit<T: Finish + 'static>(item: &Arc<T>) {
    let item: Arc<dyn Finish> = item.clone();
    let item = Arc::downgrade(&item);
    HOOK.call_once(|| {
        extern "C" {
            fn atexit(hook: extern "C" fn()) -> std::os::raw::c_int;
        }
        // SAFETY: `run` is a plain function that lives as long as the process.
        // If the hook cannot be set, output is finished when dropped only.
        unsafe {
            atexit(run);
        }
    });
    let mut pending = lock(&PENDING);
    pending.retain(|item| item.strong_count() > 0);
    pending.push(item);
}

extern "C" fn run() {
    let pending = std::mem::take(&mut *lock(&PENDING));
    for item in pending {
        if let Some(item) = item.upgrade() {
            // Nothing may unwind into the C library.
            let _ = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| item.finish()));
        }
    }
}
