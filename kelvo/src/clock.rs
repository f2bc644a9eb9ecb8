//! The clock of spans and records.
//!
//! A span that a writing subscriber times reads the clock up to four times
//! (made, entered, exited, closed), and an event once, when it is written:
//! `Instant::now` costs about 28 ns here, a
//! read of the processor's time-stamp counter about 10. Where the kernel
//! itself keeps time by that counter (so it is steady, and the same on
//! every core), a [`Time`] is a reading of it, turned into nanoseconds only
//! when a duration is asked for. Elsewhere it is `Instant`'s time.
//!
//! The counter's rate is learnt from `Instant`, not assumed: first over
//! what has passed since the clock was first read, then again whenever the
//! time asked about is twice as far from that first reading as the last
//! measure. A duration is then never measured over less than half of it,
//! and is off by at most about twice the cost of one `Instant` read.

use std::sync::atomic::{AtomicPtr, AtomicU64, AtomicU8, Ordering};
use std::sync::Once;
use std::time::{Duration, Instant};

/// A moment, as the [module](self) reads it.
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Time(u64);

impl Time {
    /// Now.
    #[inline]
    pub fn now() -> Time {
        if SOURCE.load(Ordering::Acquire) == COUNTER {
            return Time(counter());
        }
        Time::now_first()
    }

    #[inline(never)]
    fn now_first() -> Time {
        START.call_once(start);
        match SOURCE.load(Ordering::Acquire) {
            COUNTER => Time(counter()),
            _ => Time(since_epoch(Instant::now())),
        }
    }

    /// The reading, to be kept in an atomic.
    pub fn raw(self) -> u64 {
        self.0
    }

    /// A reading given by [`Time::raw`].
    pub fn from_raw(raw: u64) -> Time {
        Time(raw)
    }

    /// From this time to now.
    pub fn elapsed(self) -> Duration {
        Time::now().saturating_duration_since(self)
    }

    /// From `earlier` to this time; zero when `earlier` is later.
    pub fn saturating_duration_since(self, earlier: Time) -> Duration {
        let ticks = self.0.saturating_sub(earlier.0);
        if SOURCE.load(Ordering::Acquire) != COUNTER {
            return Duration::from_nanos(ticks);
        }
        Duration::from_nanos(to_nanos(ticks, self.0))
    }
}

const UNSET: u8 = 0;
const COUNTER: u8 = 1;
const INSTANT: u8 = 2;

static START: Once = Once::new();
static SOURCE: AtomicU8 = AtomicU8::new(UNSET);
// Set once by `start`, never freed.
static EPOCH: AtomicPtr<Instant> = AtomicPtr::new(std::ptr::null_mut());
// The counter at the epoch, and the last measure of its rate: nanoseconds
// per tick as a 32.32 fixed-point number, and the reading it was taken at.
static EPOCH_TICKS: AtomicU64 = AtomicU64::new(0);
static RATE: AtomicU64 = AtomicU64::new(0);
static MEASURED_AT: AtomicU64 = AtomicU64::new(0);

fn start() {
    let (epoch, ticks) = match usable_counter() {
        true => pair(),
        false => (Instant::now(), 0),
    };
    EPOCH.store(Box::into_raw(Box::new(epoch)), Ordering::Release);
    EPOCH_TICKS.store(ticks, Ordering::Relaxed);
    MEASURED_AT.store(ticks, Ordering::Relaxed);
    let source = if ticks > 0 { COUNTER } else { INSTANT };
    SOURCE.store(source, Ordering::Release);
}

fn since_epoch(at: Instant) -> u64 {
    // SAFETY: set by `start` before any reading is taken, and never freed.
    let epoch = unsafe { *EPOCH.load(Ordering::Acquire) };
    at.saturating_duration_since(epoch).as_nanos() as u64
}

/// `ticks` of the counter in nanoseconds; `at` is the later reading.
fn to_nanos(ticks: u64, at: u64) -> u64 {
    let epoch = EPOCH_TICKS.load(Ordering::Relaxed);
    let measured = MEASURED_AT.load(Ordering::Relaxed);
    let mut rate = RATE.load(Ordering::Relaxed);
    if rate == 0 || at.saturating_sub(epoch) > 2 * measured.saturating_sub(epoch) {
        rate = measure(epoch).unwrap_or(rate);
    }
    if rate == 0 {
        // Not measurable yet (the counter has hardly moved): nanoseconds
        // at an assumed 1 GHz, on a span of ticks that short.
        return ticks;
    }
    ((u128::from(ticks) * u128::from(rate)) >> 32) as u64
}

/// The counter's rate over what has passed since the epoch.
#[cold]
fn measure(epoch: u64) -> Option<u64> {
    let (now, ticks) = pair();
    let nanos = since_epoch(now);
    let elapsed = ticks.checked_sub(epoch).filter(|t| *t > 0)?;
    let rate = ((u128::from(nanos) << 32) / u128::from(elapsed)) as u64;
    RATE.store(rate, Ordering::Relaxed);
    MEASURED_AT.store(ticks, Ordering::Relaxed);
    Some(rate)
}

/// An `Instant` and the counter read at once: of three tries, the one
/// whose `Instant` read took the fewest ticks, so that a thread moved off
/// its core between the two reads does not skew the measure.
fn pair() -> (Instant, u64) {
    let mut best = None;
    for _ in 0..3 {
        let before = counter();
        let now = Instant::now();
        let after = counter();
        let took = after.wrapping_sub(before);
        if best.map_or(true, |(_, _, least)| took < least) {
            best = Some((now, before / 2 + after / 2, took));
        }
    }
    let (now, ticks, _) = best.expect("three tries");
    (now, ticks)
}

#[cfg(target_arch = "x86_64")]
#[inline]
fn counter() -> u64 {
    // SAFETY: every x86-64 processor has the instruction.
    unsafe { std::arch::x86_64::_rdtsc() }
}

#[cfg(not(target_arch = "x86_64"))]
fn counter() -> u64 {
    0
}

// Whether the kernel keeps time by the counter: it then found it steady and
// the same on every core.
#[cfg(all(target_arch = "x86_64", target_os = "linux"))]
fn usable_counter() -> bool {
    use std::io::Read;
    const PATH: &str = "/sys/devices/system/clocksource/clocksource0/current_clocksource";
    let mut text = [0u8; 8];
    let read = std::fs::File::open(PATH).and_then(|mut file| file.read(&mut text));
    matches!(read, Ok(n) if &text[..n] == b"tsc\n")
}

#[cfg(not(all(target_arch = "x86_64", target_os = "linux")))]
fn usable_counter() -> bool {
    false
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn durations_agree_with_instant() {
        let (a, i) = (Time::now(), Instant::now());
        let mut last = a;
        for pause in [0u64, 1, 3, 20] {
            std::thread::sleep(Duration::from_millis(pause));
            let (b, j) = (Time::now(), Instant::now());
            assert!(b >= last);
            last = b;
            let ours = b.saturating_duration_since(a).as_nanos() as i128;
            let theirs = j.saturating_duration_since(i).as_nanos() as i128;
            // Each pair is read a few reads apart (or a preemption, on a
            // busy machine); a wrong rate is off by far more.
            let allowed = 200_000 + theirs / 100;
            assert!((ours - theirs).abs() < allowed, "{} vs {} ns", ours, theirs);
        }
        assert_eq!(a.saturating_duration_since(last), Duration::ZERO);
    }
}
