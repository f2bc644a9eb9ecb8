//! The lexer of `kelvo-expand` agrees with the compiler: for each fixture of
//! `tests/fixtures/lex`, the tokens (kinds, texts, spacing and positions) that
//! rustc hands the `tokdump::dump!` macro equal those of `kelvo-expand --json`.
//!
//! Needs a compiler with `Span::line()`/`column()` (Rust 1.88 or later) and
//! CMake with a C++ compiler to build `kelvo-expand` (or `KELVO_EXPAND` set to
//! a built one). On an older compiler the test prints a note and passes.
//! `KELVO_AGREE_DIR=DIR` adds every `.rs` file under DIR (files that rustc
//! itself rejects in edition 2021 are passed over).

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::Mutex;

// The tests share the scratch directory and its CMake build: one at a time.
static SERIAL: Mutex<()> = Mutex::new(());

fn rustc() -> String {
    std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string())
}

fn rustc_minor() -> Option<u32> {
    let out = Command::new(rustc()).arg("--version").output().ok()?;
    let text = String::from_utf8_lossy(&out.stdout).into_owned();
    text.split_whitespace().nth(1)?.split('.').nth(1)?.parse().ok()
}

fn root() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("../..")
}

fn scratch() -> PathBuf {
    let dir = match option_env!("CARGO_TARGET_TMPDIR") {
        Some(d) => PathBuf::from(d),
        None => std::env::temp_dir(),
    }
    .join("tokdump-agree");
    fs::create_dir_all(&dir).unwrap();
    dir
}

fn run(cmd: &mut Command, what: &str) -> std::process::Output {
    let out = cmd.output().unwrap_or_else(|e| panic!("{}: cannot run: {}", what, e));
    if !out.status.success() {
        panic!(
            "{} failed:\n{}{}",
            what,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        );
    }
    out
}

fn kelvo_expand(dir: &Path) -> PathBuf {
    if let Ok(p) = std::env::var("KELVO_EXPAND") {
        return PathBuf::from(p);
    }
    let build = dir.join("cmake-build");
    run(
        Command::new("cmake")
            .arg("-S")
            .arg(root())
            .arg("-B")
            .arg(&build)
            .arg("-DCMAKE_BUILD_TYPE=Release")
            .arg("-DKELVO_TESTS=OFF"),
        "cmake configure",
    );
    run(
        Command::new("cmake")
            .arg("--build")
            .arg(&build)
            .arg("--target")
            .arg("kelvo-expand")
            .arg("-j4"),
        "cmake build of kelvo-expand",
    );
    build.join("kelvo-expand")
}

fn build_tokdump(dir: &Path) -> PathBuf {
    let lib = dir.join("libtokdump.so");
    run(
        Command::new(rustc())
            .args(&["--edition", "2021", "--crate-type", "proc-macro", "--crate-name", "tokdump"])
            .args(&["--cfg", "tokdump_span_lines", "-o"])
            .arg(&lib)
            .arg(Path::new(env!("CARGO_MANIFEST_DIR")).join("src/lib.rs")),
        "rustc tokdump",
    );
    lib
}

/// The JSON text as a list of atoms: strings (with their quotes and escapes as
/// written) and single structural characters; whitespace between them dropped.
fn atoms(json: &str) -> Vec<String> {
    let mut out = Vec::new();
    let mut chars = json.chars().peekable();
    while let Some(c) = chars.next() {
        if c.is_whitespace() {
            continue;
        }
        if c != '"' {
            out.push(c.to_string());
            continue;
        }
        let mut s = String::from("\"");
        while let Some(d) = chars.next() {
            s.push(d);
            if d == '\\' {
                if let Some(e) = chars.next() {
                    s.push(e);
                }
            } else if d == '"' {
                break;
            }
        }
        out.push(s);
    }
    out
}

/// Moves every `"span": "LINE:COL"` up by `lines` (the macro's input starts on the wrapper's second line).
fn shift_lines(atoms: &mut [String], lines: u32) {
    for i in 2..atoms.len() {
        if atoms[i - 2] != "\"span\"" || atoms[i - 1] != ":" {
            continue;
        }
        let inner = atoms[i].trim_matches('"').to_string();
        let mut parts = inner.splitn(2, ':');
        let line: u32 = parts.next().unwrap().parse().expect("span line");
        let col = parts.next().expect("span column");
        atoms[i] = format!("\"{}:{}\"", line - lines, col);
    }
}

fn compare(name: &str, compiler: &[String], ours: &[String]) -> Result<(), String> {
    let n = compiler.len().min(ours.len());
    let first = (0..n).find(|&i| compiler[i] != ours[i]);
    let at = match first {
        Some(i) => i,
        None if compiler.len() == ours.len() => return Ok(()),
        None => n,
    };
    let from = at.saturating_sub(24);
    Err(format!(
        "{}: the tokens differ at JSON atom {}\n  compiler: {}\n  ours:     {}",
        name,
        at,
        compiler[from..(at + 12).min(compiler.len())].concat(),
        ours[from..(at + 12).min(ours.len())].concat()
    ))
}

fn collect_rs(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(e) => e,
        Err(_) => return,
    };
    let mut paths: Vec<PathBuf> = entries.filter_map(|e| e.ok()).map(|e| e.path()).collect();
    paths.sort();
    for p in paths {
        if p.is_dir() {
            collect_rs(&p, out);
        } else if p.extension().map_or(false, |e| e == "rs") {
            out.push(p);
        }
    }
}

/// What the two sides make of one text: `None` when it does not lex.
struct Tools {
    dir: PathBuf,
    expand: PathBuf,
    tokdump: PathBuf,
}

impl Tools {
    /// `None` on a compiler older than 1.88 (after printing why the test is skipped).
    fn new() -> Option<Tools> {
        match rustc_minor() {
            Some(m) if m >= 88 => {}
            _ => {
                println!("note: skipped: this compiler has no Span::line()/column() (Rust 1.88 or later needed)");
                return None;
            }
        }
        let dir = scratch();
        let expand = kelvo_expand(&dir);
        let tokdump = build_tokdump(&dir);
        Some(Tools { dir, expand, tokdump })
    }

    /// The compiler's tokens for `text`, positions as in the text itself.
    fn compiler(&self, name: &str, text: &str) -> Option<Vec<String>> {
        let wrapper = self.dir.join(format!("wrap_{}", name));
        fs::write(&wrapper, format!("tokdump::dump! {{\n{}\n}}\n", text)).unwrap();
        let json = self.dir.join(format!("{}.json", name));
        let _ = fs::remove_file(&json);
        let ok = Command::new(rustc())
            .args(&["--edition", "2021", "--crate-type", "lib", "--emit", "metadata", "--extern"])
            .arg(format!("tokdump={}", self.tokdump.display()))
            .arg("-o")
            .arg(self.dir.join(format!("{}.rmeta", name)))
            .arg(&wrapper)
            .env("TOKDUMP_OUT", &json)
            .output()
            .map(|o| o.status.success())
            .unwrap_or(false);
        if !ok {
            return None;
        }
        let mut atoms = atoms(&fs::read_to_string(&json).unwrap());
        shift_lines(&mut atoms, 1);
        Some(atoms)
    }

    /// `kelvo-expand --json` of the file.
    fn ours(&self, path: &Path) -> Option<Vec<String>> {
        let out = Command::new(&self.expand).arg("--json").arg(path).output().expect("run kelvo-expand");
        if !out.status.success() {
            return None;
        }
        Some(atoms(&String::from_utf8_lossy(&out.stdout)))
    }
}

#[test]
fn lexer_agrees_with_the_compiler() {
    let _serial = SERIAL.lock().unwrap_or_else(|e| e.into_inner());
    let tools = match Tools::new() {
        Some(t) => t,
        None => return,
    };
    let fixtures = root().join("tests/fixtures/lex");
    let mut names: Vec<PathBuf> = fs::read_dir(&fixtures)
        .unwrap()
        .map(|e| e.unwrap().path())
        .filter(|p| p.extension().map_or(false, |e| e == "rs"))
        .collect();
    names.sort();
    assert!(names.len() >= 2, "no fixtures in {}", fixtures.display());
    let fixture_count = names.len();
    if let Ok(extra) = std::env::var("KELVO_AGREE_DIR") {
        collect_rs(Path::new(&extra), &mut names);
    }
    let mut failures = Vec::new();
    for (index, path) in names.iter().enumerate() {
        let extra = index >= fixture_count;
        let name = format!("{}_{}", index, path.file_name().unwrap().to_string_lossy());
        let text = match fs::read_to_string(path) {
            Ok(t) => t,
            Err(_) if extra => continue,
            Err(e) => panic!("{}: {}", path.display(), e),
        };
        if extra && text.starts_with("#!") {
            continue;
        }
        let compiler = match tools.compiler(&name, &text) {
            Some(c) => c,
            None if extra => continue,
            None => panic!("rustc does not accept the fixture {}", path.display()),
        };
        let ours = match tools.ours(path) {
            Some(o) => o,
            None => {
                failures.push(format!("{}: kelvo-expand fails where rustc lexes", path.display()));
                continue;
            }
        };
        if let Err(e) = compare(&path.display().to_string(), &compiler, &ours) {
            failures.push(e);
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}

/// Short texts glued from pieces that sit near the lexer's decisions (quotes, prefixes,
/// number forms, comment starts, escapes): both sides must accept the same ones and make the
/// same tokens of them. A fixed seed keeps the run reproducible.
#[test]
fn random_snippets_lex_alike() {
    let _serial = SERIAL.lock().unwrap_or_else(|e| e.into_inner());
    let tools = match Tools::new() {
        Some(t) => t,
        None => return,
    };
    const PIECES: &[&str] = &[
        "a", "x", " ", " ", "1", "0", ".", "e", "_", "r#x", "'a", "\"s\"", "b\"s\"", "'c'", "::", "=>", "#[a]",
        "/// d\n", "/** d */", "//! d\n", "/*! d */", "r\"x\"", "r#\"x\"#", "c\"x\"", "'", "\"", "\\", "r", "b",
        "c", "br", "cr", "r#", "#", "##", "9", "0x", "0b", "0o", "E", "..", "+", "-", "/", "*", "//", "/*", "*/",
        "!", "\n", "\t", "é", "\u{301}", "u{41}", "{", "}", "(", ")", "[", "]", "f32", "u8", "\\n", "\\x7f",
        "\\x80", "\\u{", "\\0", ":", ";", "$", "@", "~", "?", "&", "|", "=", "<", ">", "\r", "\r\n", "\u{a0}", "ü",
    ];
    let mut state: u64 = 0x2545_f491_4f6c_dd1d;
    let mut next = move |n: usize| {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        (state % n as u64) as usize
    };
    let mut failures = Vec::new();
    let (mut lexed, mut rejected) = (0, 0);
    for case in 0..150 {
        let len = 1 + next(8);
        let text: String = (0..len).map(|_| PIECES[next(PIECES.len())]).collect();
        let name = format!("snippet{}", case);
        let path = tools.dir.join(format!("{}.rs", name));
        fs::write(&path, &text).unwrap();
        match (tools.compiler(&name, &text), tools.ours(&path)) {
            (Some(c), Some(o)) => {
                lexed += 1;
                if let Err(e) = compare(&format!("{:?}", text), &c, &o) {
                    failures.push(e);
                }
            }
            (None, None) => rejected += 1,
            (c, _) => failures.push(format!(
                "{:?}: {}",
                text,
                if c.is_some() { "rustc lexes it, kelvo-expand does not" } else { "kelvo-expand lexes it, rustc does not" }
            )),
        }
    }
    println!("{} snippets lexed alike, {} rejected by both", lexed, rejected);
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
