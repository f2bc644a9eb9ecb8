// A return value that `ret` cannot record: the error names the other formatting.
//@ needs diagnostic attributes
//@ error 8:1: the return value `Conn` is not `Debug`: write `ret(Display)` to record it with `Display`, or implement `Debug` for it
//@ error 13:1: the return value `Conn` is not `Display`: write `ret` to record it with `Debug`, or implement `Display` for it
use kelvo::instrument;

pub struct Conn;
#[instrument(ret)]
pub fn open() -> Conn {
    Conn
}

#[instrument(ret(Display))]
pub fn open_displayed() -> Conn {
    Conn
}
