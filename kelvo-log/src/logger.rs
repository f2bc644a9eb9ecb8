//! `log` records as kelvo events.

use kelvo::dynamic::{self, EventSite};
use kelvo::field::Field;
use log::{LevelFilter, Log, Metadata, Record, SetLoggerError};

use crate::guard::crossing;
use crate::level::{to_kelvo, to_log};

/// The field that holds a record's module path.
pub const MODULE_PATH: &str = "log.module_path";
/// The field that holds a record's source file.
pub const FILE: &str = "log.file";
/// The field that holds a record's line.
pub const LINE: &str = "log.line";

/// A `log` logger that turns each record into a kelvo event of the same
/// target and level, under the current span of the thread that logs it.
///
/// The message is the field `message`; the module path, file and line, when
/// the record has them, are the fields [`MODULE_PATH`], [`FILE`] and
/// [`LINE`]. Whether a record is wanted is the current subscriber's choice,
/// as for any event.
#[derive(Clone, Copy, Debug, Default)]
pub struct KelvoLogger {
    max_level: Option<LevelFilter>,
}

impl KelvoLogger {
    /// A logger whose [`init`](KelvoLogger::init) takes `log`'s maximum
    /// level from kelvo.
    pub fn new() -> Self {
        KelvoLogger::default()
    }

    /// Sets `log`'s maximum level to `max_level` at [`init`](KelvoLogger::init)
    /// instead. Records above it are dropped by `log`'s macros before they
    /// reach any logger.
    pub fn with_max_level(self, max_level: LevelFilter) -> Self {
        KelvoLogger {
            max_level: Some(max_level),
        }
    }

    /// Installs this logger as `log`'s, for the whole process, and sets
    /// `log`'s maximum level: the one given, else the most verbose level
    /// that some installed kelvo subscriber may want. With no subscriber
    /// installed yet, nothing is known, and every level is let through to
    /// the subscriber's own choice: installing subscribers first spares
    /// `log` the records none of them wants.
    ///
    /// # Errors
    /// When `log` already has a logger.
    pub fn init(self) -> Result<(), SetLoggerError> {
        let max_level = self.max_level.unwrap_or_else(|| {
            dynamic::max_level().map_or(LevelFilter::Trace, |level| to_log(level).to_level_filter())
        });
        log::set_boxed_logger(Box::new(self))?;
        log::set_max_level(max_level);
        Ok(())
    }
}

/// Installs a [`KelvoLogger`] as `log`'s logger; see [`KelvoLogger::init`].
///
/// # Errors
/// When `log` already has a logger.
pub fn init() -> Result<(), SetLoggerError> {
    KelvoLogger::new().init()
}

impl Log for KelvoLogger {
    fn enabled(&self, metadata: &Metadata<'_>) -> bool {
        crossing(|| EventSite::enabled(metadata.target(), to_kelvo(metadata.level())).is_some())
            .unwrap_or(false)
    }

    fn log(&self, record: &Record<'_>) {
        let level = to_kelvo(record.level());
        // What no subscriber wants at this level is refused before the
        // thread is marked; asking a level calls no logger.
        if !kelvo::level_enabled!(level) {
            return;
        }
        crossing(|| {
            if let Some(site) = EventSite::enabled(record.target(), level) {
                emit(site, record);
            }
        });
    }

    fn flush(&self) {}
}

fn emit(site: EventSite<'_>, record: &Record<'_>) {
    let line = record.line();
    let mut fields = Vec::with_capacity(4);
    if let Some(module_path) = record.module_path() {
        fields.push(Field::new(MODULE_PATH, module_path));
    }
    if let Some(file) = record.file() {
        fields.push(Field::new(FILE, file));
    }
    if let Some(line) = &line {
        fields.push(Field::new(LINE, line));
    }
    // Last, as kelvo's macros place a message.
    fields.push(Field::new("message", record.args()));
    site.emit(&fields);
}
