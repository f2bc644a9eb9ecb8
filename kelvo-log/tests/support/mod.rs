//! What the bridge's tests share.

use std::sync::Once;

use log::LevelFilter;

/// Installs the bridge's logger once: `log` takes one logger per process, and
/// each test then scopes its own subscriber. Every level reaches the logger,
/// whatever the other tests have installed at this moment: how `init` picks a
/// level is tested on its own.
pub fn bridge() {
    static INIT: Once = Once::new();
    INIT.call_once(|| {
        kelvo_log::KelvoLogger::new()
            .with_max_level(LevelFilter::Trace)
            .init()
            .unwrap()
    });
}
