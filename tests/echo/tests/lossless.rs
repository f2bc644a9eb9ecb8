//! Code sent through the bridge compiles and behaves as the code itself does,
//! when the compiler's own trees come back (`echo`), when every token is
//! rebuilt from its record (`echo_rebuild`), and when new groups hold the
//! compiler's own contents (`echo_new_groups`).

// The same tokens as written and through each echo.
macro_rules! every_way {
    ($($body:tt)*) => {
        mod plain { pub fn run() -> Vec<String> { $($body)* } }
        mod echoed { #[kelvo_echo::echo] pub fn run() -> Vec<String> { $($body)* } }
        mod rebuilt { #[kelvo_echo::echo_rebuild] pub fn run() -> Vec<String> { $($body)* } }
        mod regrouped { #[kelvo_echo::echo_new_groups] pub fn run() -> Vec<String> { $($body)* } }
    };
}

every_way! {
    //! An inner doc comment, a lint attribute with a path.
    #![allow(clippy::all)]
    let mut seen: Vec<String> = Vec::new();
    macro_rules! note { ($($e:expr),* $(,)?) => { $( seen.push(format!("{:?}", $e)); )* }; }

    // Raw identifiers, a non-ASCII identifier, keywords as raw names.
    fn r#fn(r#in: u32) -> u32 { r#in + 1 }
    let r#match = r#fn(41);
    let café = r#match * 2;
    note!(r#match, café);

    // Every literal kind, with suffixes and escapes; a negative literal.
    note!(1u8, 0xff_i64, 0o17, 0b1010_1010u16, 1_000, 1e3, 2.5f32, 6.02E+23_f64, -7i32);
    note!('c', '\'', '\u{1F600}', b'a', b'\n', "esc\n\t\"\\", r#"raw "quoted""#, br"raw\bytes", b"\x00\xff");
    note!("multi
line", "a\
       b");

    // Lifetimes, labels, generics with bounds, turbofish, nested groups.
    fn longest<'a, T: AsRef<str> + ?Sized>(a: &'a T, b: &'a T) -> &'a str {
        if a.as_ref().len() >= b.as_ref().len() { a.as_ref() } else { b.as_ref() }
    }
    let s: &'static str = "static";
    note!(longest("four", s));
    let mut n = 0;
    'outer: for i in 0..10 {
        'inner: loop {
            n += i;
            if n > 20 { break 'outer; }
            break 'inner;
        }
    }
    note!(n, Vec::<[(u8, [i16; 2]); 1]>::from([[(1, [2, -3])]]));
    note!((0..=4).map(|x| x * x).filter(|&x| x % 2 == 0).collect::<Vec<_>>());

    // Doc comments reach a macro as `#[doc = "..."]` attributes.
    macro_rules! doc_of { ($(#[doc = $d:expr])* struct $name:ident;) => { [$($d),*] }; }
    note!(doc_of! {
        /// line doc
        /** block doc */
        #[doc = "explicit"]
        struct Documented;
    });

    // Items with attributes, patterns, match arms, `?` and closures.
    #[derive(Debug, Clone, PartialEq)]
    enum Shape { Dot, Line { len: u32 }, Pair(i8, i8) }
    impl Shape {
        fn size(&self) -> u32 {
            match *self {
                Shape::Dot => 0,
                Shape::Line { len } if len > 3 => len,
                Shape::Line { .. } => 3,
                Shape::Pair(a @ 1..=9, _) | Shape::Pair(_, a) => a as u32,
            }
        }
    }
    let shapes = [Shape::Dot, Shape::Line { len: 5 }, Shape::Line { len: 1 }, Shape::Pair(2, 4), Shape::Pair(0, 8)];
    note!(shapes.iter().map(Shape::size).sum::<u32>(), shapes[1].clone());
    fn parse_sum(a: &str, b: &str) -> Result<i32, std::num::ParseIntError> { Ok(a.parse::<i32>()? + b.parse::<i32>()?) }
    note!(parse_sum("2", "40"), parse_sum("x", "1").is_err());

    // A macro definition with fragments, repetitions and `$crate`, and the
    // token spelling the compiler keeps: stringify shows punctuation spacing.
    macro_rules! pairs {
        ($($k:ident => $v:expr),+) => { vec![$((stringify!($k), $v)),+] };
    }
    note!(pairs!(a => 1 + 1, b => 2 << 1));
    note!(stringify!(a += b :: c => d ..= e && f != g));
    note!(stringify!(x <<= 1 ; # ! [ attr ] 'life : & 'life mut T));

    // Where the tokens came from: spans survive, so these name this file's lines.
    note!(line!(), column!(), file!());
    seen
}

#[test]
fn echoed_code_behaves_as_written() {
    let expected = plain::run();
    assert!(expected.len() > 20, "{:?}", expected);
    assert_eq!(echoed::run(), expected);
    assert_eq!(rebuilt::run(), expected);
    assert_eq!(regrouped::run(), expected);
}

// A macro's `$e:expr` reaches the attribute as an invisible group. Among the
// compiler's own trees it keeps its grouping (`1 + 2 * 2` would give 5):
// handed back in its enclosing group, or in a new group around the compiler's
// own contents. (An invisible group that a macro builds anew, as the shim must
// for a group whose contents changed, is read by the compiler as if its
// delimiters were not there.)
macro_rules! doubled {
    ($name:ident, $attr:path, $e:expr) => {
        #[$attr]
        fn $name() -> i32 {
            $e * 2
        }
    };
}
doubled!(echoed_doubled, kelvo_echo::echo, 1 + 2);
doubled!(regrouped_doubled, kelvo_echo::echo_new_groups, 1 + 2);

#[test]
fn invisible_groups_from_a_macro_keep_their_grouping() {
    assert_eq!(echoed_doubled(), 6);
    assert_eq!(regrouped_doubled(), 6);
}
