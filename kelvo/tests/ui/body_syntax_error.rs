// A body that does not parse is kept as written: the compiler reports its error at its own place.
//@ error 7:16: expected expression, found `;`
use kelvo::instrument;

#[instrument(ret)]
pub fn broken(a: u8) -> u8 {
    let b = a +;
    b
}
