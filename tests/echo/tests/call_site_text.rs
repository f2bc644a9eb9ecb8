//! Tokens at the call site, as most tokens of an answer are, come back the same
//! whether the engine sends them as text the compiler parses in one go or
//! token by token: the same trees, spacing and spans, and the code behaves as
//! written.

// A macro's `$e:expr` arrives as an invisible group, which text cannot hold.
macro_rules! moved {
    ($e:expr) => {
        mod moved {
            #[kelvo_echo::call_site_both]
            pub fn run<'a>(words: &'a [&'a str]) -> Vec<String> {
                let mut seen: Vec<String> = Vec::new();
                // Joint and alone punctuation, paths with turbofish, ranges, closures.
                let mut n = 0u32;
                n += 1;
                n <<= 2;
                let squares = (0..=3).map(|x: u32| x * x).collect::<Vec<_>>();
                seen.push(format!("{} {:?} {}", n, squares, n != 4 && n >= 2 || n == 0));
                // Lifetimes and labels, raw and non-ASCII identifiers, literals of every kind.
                let first: &'a str = words[0];
                let r#match = 'outer: loop {
                    for w in words {
                        if w.len() > 3 {
                            break 'outer *w;
                        }
                    }
                    break first;
                };
                let café = ('c', b'\n', "s\"q", r#"raw"#, 1.5e3f64, 0xffu8, -7i64);
                seen.push(format!("{} {:?}", r#match, café));
                // Punctuation the compiler's lexer would read otherwise if glued.
                seen.push(stringify!(/ / / * ## # # <- =>).to_string());
                seen.push(format!("{}", $e));
                seen
            }
        }
    };
}
moved!(1 + 2);

#[test]
fn text_and_token_by_token_give_the_same_trees_and_spans() {
    assert_eq!(moved::AS_TEXT, moved::AS_TOKENS);
    // The debug form shows spans and spacing, so the comparison is of those too.
    assert!(moved::AS_TEXT.contains("span: #"), "{}", moved::AS_TEXT);
    assert!(moved::AS_TEXT.contains("spacing: Joint"), "{}", moved::AS_TEXT);
}

#[test]
fn code_at_the_call_site_behaves_as_written() {
    assert_eq!(
        moved::run(&["ab", "word", "x"]),
        vec![
            "4 [0, 1, 4, 9] false".to_string(),
            "word ('c', 10, \"s\\\"q\", \"raw\", 1500.0, 255, -7)".to_string(),
            "/ / / * # # # # <- =>".to_string(),
            "3".to_string(),
        ]
    );
}
