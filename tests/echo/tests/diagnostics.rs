//! Fixtures compiled by rustc against the built echo macros, checked against
//! the compiler's JSON diagnostics: errors in code that went through the
//! bridge point at their own tokens, and malformed answers become compile
//! errors, never a panic of the macro.

use std::path::{Path, PathBuf};
use std::process::Command;

// Each text of `EXPECTED` appears once in the fixture and is the primary span of one error.
const FIXTURE: &str = r#"
#[kelvo_echo::echo]
pub fn handed_back() -> u32 {
    let n: u32 = "not a number";
    n
}

#[kelvo_echo::echo_rebuild]
pub fn rebuilt() -> u32 {
    let n: u32 = "rebuilt text";
    let pair: u32 = (1, 2);
    if n > 0 { n + missing_name } else { pair }
}

#[kelvo_echo::echo_rebuild]
pub fn r#match<'a>(s: &'a str) -> &'a str {
    let _ = café;
    s
}
"#;
const EXPECTED: [&str; 5] = [
    "\"not a number\"",
    "\"rebuilt text\"",
    "(1, 2)",
    "missing_name",
    "café",
];

struct Diagnostic {
    message: String,
    // The primary span: 1-based line, 1-based start and end (exclusive) columns.
    at: (usize, usize, usize),
}

// Compiles `source` as a library crate; returns its errors and rustc's whole output.
fn compile(name: &str, source: &str) -> (Vec<Diagnostic>, String) {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
    std::fs::create_dir_all(&dir).expect("temporary directory");
    let file = dir.join("fixture.rs");
    std::fs::write(&file, source).expect("fixture written");
    let output = Command::new(rustc())
        .args([
            "--edition",
            "2021",
            "--crate-type",
            "lib",
            "--crate-name",
            "fixture",
        ])
        .args(["--error-format=json", "--emit=metadata", "--out-dir"])
        .arg(&dir)
        .arg("--extern")
        .arg(format!("kelvo_echo={}", echo_library().display()))
        .arg(&file)
        .output()
        .expect("rustc runs");
    let stderr = String::from_utf8_lossy(&output.stderr).into_owned();
    let mut errors = Vec::new();
    for line in stderr.lines().filter(|l| l.starts_with('{')) {
        let diagnostic = Json::parse(line).unwrap_or_else(|| panic!("not JSON: {}", line));
        if diagnostic.get("level").and_then(Json::as_str) != Some("error") {
            continue;
        }
        let message = diagnostic
            .get("message")
            .and_then(Json::as_str)
            .unwrap_or("")
            .to_string();
        let spans = match diagnostic.get("spans") {
            Some(Json::Arr(spans)) => spans,
            _ => continue,
        };
        for span in spans
            .iter()
            .filter(|s| matches!(s.get("is_primary"), Some(Json::Bool(true))))
        {
            let field = |name: &str| span.get(name).and_then(Json::as_num).expect(name) as usize;
            let at = (
                field("line_start"),
                field("column_start"),
                field("column_end"),
            );
            errors.push(Diagnostic {
                message: message.clone(),
                at,
            });
        }
    }
    (errors, stderr)
}

#[test]
fn errors_point_at_their_own_tokens() {
    let (errors, stderr) = compile("echo_error_positions", FIXTURE);
    let mut found: Vec<(usize, usize, usize)> = errors.iter().map(|e| e.at).collect();
    let mut expected: Vec<(usize, usize, usize)> =
        EXPECTED.iter().map(|text| position_of(text)).collect();
    found.sort_unstable();
    expected.sort_unstable();
    assert_eq!(found, expected, "rustc said:\n{}", stderr);
}

#[test]
fn malformed_answers_become_compile_errors_at_the_call_site() {
    const HEADER: &str = "75, 76, 86, 79, 3";
    let cases: [(String, &str); 21] = [
        (String::new(), "the engine gave no answer"),
        ("1, 2, 3".to_string(), "wrong header"),
        (
            format!("{}, 6, 200, 0, 0, 0, 1, 0, 0, 0", HEADER),
            "bad tree reference 200",
        ),
        // More trees than the input has from there on.
        (
            format!("{}, 6, 0, 0, 0, 0, 200, 0, 0, 0", HEADER),
            "bad tree reference",
        ),
        (
            format!("{}, 6, 0, 0, 0, 0, 0, 0, 0, 0", HEADER),
            "empty tree reference",
        ),
        (
            format!("{}, 1, 0, 2, 0, 0, 0, 57, 97", HEADER),
            "`9a` is not an identifier",
        ),
        (
            format!("{}, 1, 0, 2, 0, 0, 0, 97, 45", HEADER),
            "`a-` is not an identifier",
        ),
        (
            format!("{}, 1, 0, 0, 0, 0, 0", HEADER),
            "`` is not an identifier",
        ),
        (
            format!("{}, 1, 1, 4, 0, 0, 0, 115, 101, 108, 102", HEADER),
            "`r#self` is not an identifier",
        ),
        (format!("{}, 1, 2", HEADER), "bad raw flag"),
        (
            format!("{}, 1, 0, 2, 0, 0, 0, 255, 255", HEADER),
            "text is not UTF-8",
        ),
        (format!("{}, 2, 97, 0", HEADER), "`a` is not punctuation"),
        (
            format!("{}, 3, 1, 0, 0, 0, 120", HEADER),
            "`x` is not a literal",
        ),
        (format!("{}, 3, 5, 0, 0, 0, 97", HEADER), "unexpected end"),
        (
            format!("{}, 9, 99, 0, 0, 0", HEADER),
            "span id 99 out of range",
        ),
        (
            format!("{}, 7, 0, 0, 0, 0, 0", HEADER),
            "bad contents reference 0",
        ),
        (format!("{}, 4, 9", HEADER), "bad delimiter"),
        (format!("{}, 4, 0", HEADER), "group not closed"),
        (format!("{}, 5", HEADER), "close without open"),
        (format!("{}, 10", HEADER), "unknown record tag 10"),
        // The body's contents (record 5) are the last tree of their group.
        (
            format!("{}, 6, 5, 0, 0, 0, 2, 0, 0, 0", HEADER),
            "bad tree reference 6",
        ),
    ];
    let source: String = cases
        .iter()
        .enumerate()
        .map(|(i, (bytes, _))| format!("#[kelvo_echo::answer({})] fn case_{}() {{ 0; }}\n", bytes, i))
        .collect();
    let (errors, stderr) = compile("echo_malformed_answers", &source);
    assert_eq!(errors.len(), cases.len(), "rustc said:\n{}", stderr);
    for (i, (_, expected)) in cases.iter().enumerate() {
        let line = i + 1;
        let error = errors.iter().find(|e| e.at.0 == line);
        let error = error.unwrap_or_else(|| panic!("no error on line {}:\n{}", line, stderr));
        assert!(
            error
                .message
                .starts_with("internal error in #[instrument]: "),
            "{}",
            error.message
        );
        assert!(
            error.message.contains(expected),
            "line {}: {}",
            line,
            error.message
        );
        assert_eq!(error.at.1, 1, "line {}: not at the attribute", line);
    }
}

// 1-based line, and 1-based start and end (exclusive) columns in characters.
fn position_of(text: &str) -> (usize, usize, usize) {
    let at = FIXTURE.find(text).expect(text);
    let before = &FIXTURE[..at];
    let line = before.matches('\n').count() + 1;
    let column = before[before.rfind('\n').map_or(0, |n| n + 1)..]
        .chars()
        .count()
        + 1;
    (line, column, column + text.chars().count())
}

// The compiler that built these tests sits beside the cargo that runs them.
fn rustc() -> PathBuf {
    let beside_cargo = std::env::var_os("CARGO").map(|c| PathBuf::from(c).with_file_name("rustc"));
    beside_cargo
        .filter(|p| p.is_file())
        .unwrap_or_else(|| PathBuf::from("rustc"))
}

// The echo macro library cargo built for this test: the newest in the deps folder.
fn echo_library() -> PathBuf {
    let exe = std::env::current_exe().expect("test binary path");
    let deps = exe.parent().expect("deps folder");
    let prefix = format!("{}kelvo_echo-", std::env::consts::DLL_PREFIX);
    let mut libs: Vec<(std::time::SystemTime, PathBuf)> = std::fs::read_dir(deps)
        .expect("deps folder readable")
        .flatten()
        .map(|e| e.path())
        .filter(|p| {
            let name = p.file_name().and_then(|n| n.to_str()).unwrap_or("");
            name.starts_with(&prefix) && name.ends_with(std::env::consts::DLL_SUFFIX)
        })
        .filter_map(|p| Some((std::fs::metadata(&p).ok()?.modified().ok()?, p)))
        .collect();
    libs.sort();
    libs.pop().expect("the echo macro library is built").1
}

// Just enough JSON for the compiler's diagnostics.
enum Json {
    Null,
    Bool(bool),
    Num(f64),
    Str(String),
    Arr(Vec<Json>),
    Obj(Vec<(String, Json)>),
}

impl Json {
    fn parse(text: &str) -> Option<Json> {
        let mut chars = text.chars().peekable();
        let value = parse_value(&mut chars)?;
        skip_space(&mut chars);
        chars.peek().is_none().then_some(value)
    }

    fn get(&self, key: &str) -> Option<&Json> {
        match self {
            Json::Obj(fields) => fields.iter().find(|(k, _)| k == key).map(|(_, v)| v),
            _ => None,
        }
    }

    fn as_str(&self) -> Option<&str> {
        match self {
            Json::Str(s) => Some(s),
            _ => None,
        }
    }

    fn as_num(&self) -> Option<f64> {
        match self {
            Json::Num(n) => Some(*n),
            _ => None,
        }
    }
}

type Chars<'a> = std::iter::Peekable<std::str::Chars<'a>>;

fn skip_space(chars: &mut Chars) {
    while chars.peek().map_or(false, |c| c.is_whitespace()) {
        chars.next();
    }
}

// Reads comma-separated `item`s up to `close`; the opening bracket is consumed.
fn parse_list(
    chars: &mut Chars,
    close: char,
    mut item: impl FnMut(&mut Chars) -> Option<()>,
) -> Option<()> {
    skip_space(chars);
    if chars.peek() == Some(&close) {
        chars.next();
        return Some(());
    }
    loop {
        item(chars)?;
        skip_space(chars);
        match chars.next()? {
            ',' => {}
            c if c == close => return Some(()),
            _ => return None,
        }
    }
}

fn parse_value(chars: &mut Chars) -> Option<Json> {
    skip_space(chars);
    match *chars.peek()? {
        '{' => {
            chars.next();
            let mut fields = Vec::new();
            parse_list(chars, '}', |chars| {
                let key = match parse_value(chars)? {
                    Json::Str(key) => key,
                    _ => return None,
                };
                skip_space(chars);
                if chars.next()? != ':' {
                    return None;
                }
                fields.push((key, parse_value(chars)?));
                Some(())
            })?;
            Some(Json::Obj(fields))
        }
        '[' => {
            chars.next();
            let mut items = Vec::new();
            parse_list(chars, ']', |chars| {
                items.push(parse_value(chars)?);
                Some(())
            })?;
            Some(Json::Arr(items))
        }
        '"' => {
            chars.next();
            let mut s = String::new();
            loop {
                match chars.next()? {
                    '"' => return Some(Json::Str(s)),
                    '\\' => match chars.next()? {
                        'n' => s.push('\n'),
                        't' => s.push('\t'),
                        'r' => s.push('\r'),
                        'b' => s.push('\u{8}'),
                        'f' => s.push('\u{c}'),
                        'u' => {
                            let hex: String = (0..4).filter_map(|_| chars.next()).collect();
                            // A surrogate half stands in as U+FFFD; no position depends on it.
                            s.push(
                                char::from_u32(u32::from_str_radix(&hex, 16).ok()?)
                                    .unwrap_or('\u{fffd}'),
                            );
                        }
                        c => s.push(c),
                    },
                    c => s.push(c),
                }
            }
        }
        c if c == '-' || c.is_ascii_digit() => {
            let mut num = String::new();
            while let Some(&c) = chars.peek() {
                if !(c.is_ascii_digit() || "+-.eE".contains(c)) {
                    break;
                }
                num.push(c);
                chars.next();
            }
            num.parse().ok().map(Json::Num)
        }
        _ => {
            let word: String =
                std::iter::from_fn(|| chars.next_if(|c| c.is_ascii_alphabetic())).collect();
            match word.as_str() {
                "true" => Some(Json::Bool(true)),
                "false" => Some(Json::Bool(false)),
                "null" => Some(Json::Null),
                _ => None,
            }
        }
    }
}
