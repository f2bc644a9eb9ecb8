// An error that `err` cannot record: the error names the other formatting.
//@ needs diagnostic attributes
//@ error 9:1: the error `Oops` is not `Display`: write `err(Debug)` to record it with `Debug`, or implement `Display` for it
//@ error 14:1: the error `Opaque` is not `Debug`: write `err` to record it with `Display`, or implement `Debug` for it
use kelvo::instrument;

#[derive(Debug)]
pub struct Oops;
#[instrument(err)]
pub fn fails() -> Result<(), Oops> {
    Err(Oops)
}

#[instrument(err(Debug))]
pub fn fails_opaquely() -> Result<(), Opaque> {
    Err(Opaque)
}

pub struct Opaque;
impl std::fmt::Display for Opaque {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("opaque")
    }
}
