// An explicit parent instead of the current span, and the spans a span follows from.
use kelvo::{instrument, Id, Span};

#[instrument(parent = None)]
fn root() {}

#[instrument(parent = outer, skip(outer))]
fn under(outer: &Span) {}

#[instrument(parent = outer.id(), follows_from = causes, skip_all, err)]
fn both(outer: &Span, causes: Vec<Id>) -> Result<(), String> {
    Ok(())
}

#[instrument(follows_from = [cause.clone()], skip(cause))]
fn follows_a_span(cause: &Span) {}

pub fn run() {
    let outer = kelvo::info_span!("outer");
    let _entered = outer.enter();
    root();
    under(&outer);
    let cause = kelvo::info_span!("cause");
    assert_eq!(both(&outer, vec![cause.id().unwrap()]), Ok(()));
    follows_a_span(&cause);
}
