//! Trace and span ids: unpredictable, and never repeated within a process.

use std::collections::hash_map::RandomState;
use std::hash::{BuildHasher, Hasher};
use std::num::NonZeroU64;
use std::sync::atomic::{AtomicU64, Ordering};

/// Draws ids from a counter through a keyed permutation: distinct counts
/// give distinct ids, and the keys, from the random seed of std's hash
/// maps (which the OS provides), differ from process to process.
pub(crate) struct Ids {
    keys: [u64; 3],
    next: AtomicU64,
}

impl Ids {
    pub fn new() -> Ids {
        let key = |salt: u64| {
            let mut hasher = RandomState::new().build_hasher();
            hasher.write_u64(salt);
            hasher.finish()
        };
        Ids {
            keys: [key(1), key(2), key(3)],
            next: AtomicU64::new(0),
        }
    }

    fn count(&self) -> u64 {
        self.next.fetch_add(1, Ordering::Relaxed)
    }

    pub fn span_id(&self) -> NonZeroU64 {
        loop {
            // One count in 2^64 maps to zero, which is not an id.
            if let Some(id) = NonZeroU64::new(permute(self.count(), self.keys[0])) {
                return id;
            }
        }
    }

    pub fn trace_id(&self) -> [u8; 16] {
        let n = self.count();
        let mut id = [0u8; 16];
        // The high half alone is already distinct per count, so never all zero twice.
        id[..8].copy_from_slice(&permute(n, self.keys[1]).to_be_bytes());
        id[8..].copy_from_slice(&permute(n, self.keys[2]).to_be_bytes());
        if id == [0; 16] {
            id[15] = 1;
        }
        id
    }
}

// The finaliser of SplitMix64 after a keyed offset: each step is invertible,
// so the whole is a permutation of u64.
fn permute(n: u64, key: u64) -> u64 {
    let mut z = n.wrapping_add(key).wrapping_mul(0x9e37_79b9_7f4a_7c15);
    z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
    z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
    z ^ (z >> 31)
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::collections::HashSet;

    #[test]
    fn ids_are_distinct_and_differ_between_generators() {
        let a = Ids::new();
        let mut seen = HashSet::new();
        for _ in 0..10_000 {
            assert!(seen.insert(a.span_id()));
        }
        // Two processes (here two generators) start from different keys.
        assert_ne!(Ids::new().trace_id(), Ids::new().trace_id());
    }
}
