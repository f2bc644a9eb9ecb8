// A parameter that is not `Debug`: the error says to skip it or implement `Debug`.
//@ needs diagnostic attributes
//@ error 7:1: `&Conn` is not `Debug`, so it cannot be recorded: `skip(...)` the argument in `#[instrument]`, or implement `Debug` for it
use kelvo::instrument;

pub struct Conn;
#[instrument]
pub fn query(conn: Conn, id: u32) {
    drop((conn, id));
}

// Skipped, it compiles.
#[instrument(skip(conn))]
pub fn skipped(conn: Conn, id: u32) {
    drop((conn, id));
}
