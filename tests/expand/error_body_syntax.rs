// A body that does not parse is read loosely and left as written inside the span, so
// the compiler reports its errors where they are.
use kelvo::instrument;

#[instrument(skip_all)]
pub fn incomplete(a: u8) -> u8 {
    a +
}

#[instrument(ret)]
fn with_ret() -> u8 {
    #![allow(unreachable_code)]
    let x = ;
    x
}

// `const` is refused only when the body parses: read loosely, it is kept.
#[instrument]
const fn constant() {
    let x = ;
}

#[instrument]
async fn in_async() {
    let = 1;
}
