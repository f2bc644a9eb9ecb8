//! The five levels map one to one between the two libraries.

pub(crate) fn to_kelvo(level: log::Level) -> kelvo::Level {
    match level {
        log::Level::Error => kelvo::Level::ERROR,
        log::Level::Warn => kelvo::Level::WARN,
        log::Level::Info => kelvo::Level::INFO,
        log::Level::Debug => kelvo::Level::DEBUG,
        log::Level::Trace => kelvo::Level::TRACE,
    }
}

pub(crate) fn to_log(level: kelvo::Level) -> log::Level {
    match level {
        kelvo::Level::ERROR => log::Level::Error,
        kelvo::Level::WARN => log::Level::Warn,
        kelvo::Level::INFO => log::Level::Info,
        kelvo::Level::DEBUG => log::Level::Debug,
        _ => log::Level::Trace,
    }
}
