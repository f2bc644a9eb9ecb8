// What is recorded: parameters by their types and patterns, `skip` and `skip_all`, and
// the extra fields of `fields(...)`, which come after the parameters or replace one.
use kelvo::{field, instrument};
use std::num::{NonZeroU8, Wrapping};

#[derive(Debug)]
pub struct Point {
    pub x: u32,
    pub y: u32,
}

#[instrument]
fn plain_and_debug(a: u8, s: &str, owned: String, nz: NonZeroU8, w: Wrapping<i8>, b: &&bool, v: Vec<u8>, p: &Point) {}

#[instrument]
fn patterns((a, b): (u8, u8), Point { x, y: mut why }: Point, [first, ..]: [u8; 2], _: u8, ref r: u8) {
    why += u32::from(a + b + first + *r);
    let _ = (x, why);
}

#[instrument(skip(password, b))]
fn skips(user: &str, password: &str, (a, b): (u8, u8)) {}

#[instrument(skip_all, fields(user = user))]
fn skip_all_then_a_field(user: &str, password: &str) {}

#[instrument(fields(user.id = id, %kind, ?cfg, total = field::Empty, id = id + 1, shown = %kind.len()))]
fn field_forms(id: u32, kind: &str, cfg: Option<u8>) {
    kelvo::Span::current().record("total", 3u8);
    let _ = cfg;
}

// A parameter under `cfg` or `cfg_attr` may be gone once the compiler has read them: it is recorded
// in neither case, but `skip` may name it.
#[instrument(skip(gone))]
fn under_cfg(#[cfg(any())] gone: u8, #[cfg(all())] kept: u8, #[cfg_attr(all(), allow(unused))] flagged: u8, n: u8) {}

#[derive(Debug)]
pub struct Counter {
    n: u32,
}

impl Counter {
    const NAME: &'static str = "counter";

    #[instrument]
    fn by_ref(&self) {}

    #[instrument(skip(self), fields(n = self.n, name = Self::NAME))]
    fn skip_self(&mut self, by: u32) {
        self.n += by;
    }

    #[instrument]
    fn by_value(self: Box<Self>) -> u32 {
        self.n
    }
}

pub fn run() {
    let p = Point { x: 1, y: 2 };
    plain_and_debug(1, "s", "o".to_string(), NonZeroU8::new(2).unwrap(), Wrapping(-3), &&true, vec![4], &p);
    patterns((1, 2), p, [3, 4], 5, 6);
    skips("ann", "secret", (1, 2));
    skip_all_then_a_field("bob", "secret");
    field_forms(7, "kind", Some(1));
    under_cfg(1, 2, 3);
    let mut c = Counter { n: 1 };
    c.by_ref();
    c.skip_self(2);
    assert_eq!(Box::new(c).by_value(), 3);
}
