//! Names, targets and field names as subscribers keep them.
//!
//! They repeat: the same call site makes the same span again and again.
//! Each is kept once for the process, up to a bound, and never freed, so
//! that a span of a known call site copies no text, takes no lock and
//! counts no reference for it. Each thread finds the texts it met again by
//! where they were (a call site's text stays at one address) and one
//! comparison, before any hashing.

use std::borrow::Borrow;
use std::cell::RefCell;
use std::collections::HashSet;
use std::fmt;
use std::hash::{Hash, Hasher};
use std::ops::Deref;
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::{Arc, Mutex};

use crate::sync::lock;

/// A text, kept for the process or owned.
#[derive(Clone)]
pub(crate) enum Text {
    Kept(&'static str),
    Own(Arc<str>),
}

impl Deref for Text {
    type Target = str;

    #[inline]
    fn deref(&self) -> &str {
        match self {
            Text::Kept(text) => text,
            Text::Own(text) => text,
        }
    }
}

impl From<&str> for Text {
    fn from(text: &str) -> Text {
        Text::Own(Arc::from(text))
    }
}

impl PartialEq for Text {
    fn eq(&self, other: &Text) -> bool {
        **self == **other
    }
}

impl Eq for Text {}

impl Hash for Text {
    fn hash<H: Hasher>(&self, state: &mut H) {
        (**self).hash(state)
    }
}

impl Borrow<str> for Text {
    fn borrow(&self) -> &str {
        self
    }
}

impl fmt::Display for Text {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self)
    }
}

impl fmt::Debug for Text {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(&**self, f)
    }
}

// What is kept for the process: at most this many texts, each at most
// this long, so at most a MiB however many names a program makes up.
const MAX_KEPT: usize = 4096;
const MAX_LEN: usize = 256;

static KEPT: Mutex<Option<HashSet<&'static str>>> = Mutex::new(None);
// Set when KEPT is full: then a text that this thread has not met yet is
// owned without a look at KEPT (even one that another thread kept), so that
// threads do not queue for its lock.
static FULL: AtomicBool = AtomicBool::new(false);

fn keep(text: &str) -> Option<&'static str> {
    if text.len() > MAX_LEN || FULL.load(Ordering::Relaxed) {
        return None;
    }
    let mut kept = lock(&KEPT);
    let kept = kept.get_or_insert_with(HashSet::new);
    if let Some(known) = kept.get(text) {
        return Some(known);
    }
    if kept.len() >= MAX_KEPT {
        FULL.store(true, Ordering::Relaxed);
        return None;
    }
    let made: &'static str = Box::leak(Box::from(text));
    kept.insert(made);
    Some(made)
}

thread_local! {
    static SEEN: RefCell<Seen> = RefCell::new(Seen::default());
}

// The kept texts this thread has met, and the last ones by where they were:
// two to a slot, so that a span's name and target that fall in one slot do
// not keep pushing each other out, and each call to a hash of the text.
#[derive(Default)]
struct Seen {
    all: HashSet<&'static str>,
    recent: [[Option<(usize, &'static str)>; 2]; RECENT],
}

const RECENT: usize = 16;

impl Seen {
    fn get(&mut self, text: &str) -> Option<&'static str> {
        let address = text.as_ptr() as usize;
        let slot = &mut self.recent[(address >> 3 ^ text.len()) % RECENT];
        // The same address may hold other text by now: compared too.
        let hit = |entry: &Option<(usize, &str)>| {
            matches!(entry, Some((at, kept)) if *at == address && *kept == text)
        };
        if hit(&slot[0]) {
            return slot[0].map(|(_, kept)| kept);
        }
        if hit(&slot[1]) {
            slot.swap(0, 1);
            return slot[0].map(|(_, kept)| kept);
        }
        let kept = match self.all.get(text) {
            Some(kept) => kept,
            None => {
                let kept = keep(text)?;
                self.all.insert(kept);
                kept
            }
        };
        slot[1] = slot[0];
        slot[0] = Some((address, kept));
        Some(kept)
    }
}

/// `text`, kept for the process when there is room, else owned.
pub(crate) fn shared(text: &str) -> Text {
    let kept = SEEN.try_with(|seen| seen.try_borrow_mut().ok()?.get(text));
    // While the thread ends, the process's texts are looked up directly.
    match kept {
        Ok(Some(kept)) => Text::Kept(kept),
        Ok(None) => Text::from(text),
        Err(_) => keep(text).map_or_else(|| Text::from(text), Text::Kept),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn texts_are_kept_once_and_long_ones_owned() {
        let name = String::from("kelvo-text-test");
        let (a, b) = (shared(&name), shared("kelvo-text-test"));
        match (&a, &b) {
            (Text::Kept(a), Text::Kept(b)) => assert!(std::ptr::eq(*a, *b)),
            _ => panic!("not kept: {:?} {:?}", a, b),
        }
        // The same address holding another text now is not taken for the old one.
        let mut reused = name;
        reused.replace_range(.., "kelvo-text-tesT");
        assert_eq!(&*shared(&reused), "kelvo-text-tesT");
        let long = "x".repeat(MAX_LEN + 1);
        assert!(matches!(shared(&long), Text::Own(_)));
        assert_eq!(&*shared(&long), long);
    }
}
