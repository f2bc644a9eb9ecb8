//! Compiles the C++ engine with the system's C++ compiler into a static
//! library and links it, with the C++ runtime, into the crate being built.

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::thread;
use std::time::SystemTime;

const ENGINE_DIRS: [&str; 3] = ["platform", "src", "bridge"];
// Below the engine: what a statement of each source costs to compile.
const WEIGHTS: &str = "unity_weights.def";
// Beyond this many parts, more buy no wall time for their CPU time
// (bench/README.md).
const MAX_PARTS: usize = 6;
const CXX_FLAGS: [&str; 5] = ["-std=c++20", "-fPIC", "-DNDEBUG", "-Wall", "-Wextra"];
// The engine's C entry, which the shim calls: every build's objects define it.
const ENTRY: &str = "kelvo_instrument_expand";
// The oldest releases the engine has been built with.
const MIN_GCC: u32 = 11;
const MIN_CLANG: u32 = 13;

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    build(&manifest.join("engine"), &[]);
}

/// Builds the engine whose sources are in `root`, and with them every .cpp
/// below the folders `more` (a crate that carries C++ of its own beside it).
pub fn build(root: &Path, more: &[PathBuf]) {
    if !root.join("bridge").join("abi.h").is_file() {
        fail(&format!(
            "no engine sources (bridge/abi.h) in {}",
            root.display()
        ));
    }
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap_or_default());
    let dirs: Vec<PathBuf> = ENGINE_DIRS
        .iter()
        .map(|d| root.join(d))
        .chain(more.iter().cloned())
        .collect();
    for dir in &dirs {
        println!("cargo:rerun-if-changed={}", dir.display());
    }
    println!("cargo:rerun-if-changed={}", root.join(WEIGHTS).display());
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");
    println!("cargo:rerun-if-env-changed=AR");

    let mut sources = Vec::new();
    for dir in &dirs {
        collect_sources(dir, &mut sources);
    }
    let cxx = env::var("CXX")
        .ok()
        .filter(|c| !c.trim().is_empty())
        .unwrap_or_else(|| "c++".to_string());
    let user_flags: Vec<String> = env::var("CXXFLAGS")
        .unwrap_or_default()
        .split_whitespace()
        .map(str::to_string)
        .collect();
    let toolchain = probe(&cxx, &user_flags);
    let flags = toolchain.flags(&user_flags);
    let program = program_path(&cxx);
    // A compiler replaced in place (an upgrade) reruns this script, and the key below rebuilds.
    if let Some(path) = &program {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    let key = objects_key(&cxx, program.as_deref(), &toolchain.version, &flags);
    let obj_dir = out.join("engine");
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail(&format!("cannot create {}: {}", obj_dir.display(), e));
    }
    write_vocabulary(root, &out);
    let objects = compile_all(&cxx, &flags, &key, root, &sources, &obj_dir);
    archive(&cxx, &objects, &out.join("libkelvo_engine.a"));

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=kelvo_engine");
    println!("cargo:rustc-link-lib=dylib={}", toolchain.runtime());
}

#[derive(PartialEq)]
enum Family {
    Gcc,
    Clang,
    Other,
}

// What the compiler says about itself when asked to preprocess a C++20
// translation unit with the flags the engine is built with.
struct Toolchain {
    family: Family,
    major: u32,
    // The compiler's own words for its release (`__VERSION__`), part of what objects are keyed by.
    version: String,
    libcxx: bool,
    libstdcxx: bool,
}

impl Toolchain {
    fn flags(&self, user: &[String]) -> Vec<String> {
        let mut flags: Vec<String> = CXX_FLAGS.iter().map(|f| f.to_string()).collect();
        flags.push(OPTIMISATION.to_string());
        if self.family == Family::Gcc {
            // Older GCCs report these inside libstdc++'s own string and
            // optional code when optimising (false positives fixed in later releases).
            if self.major < 13 {
                flags.extend(["-Wno-restrict".into(), "-Wno-maybe-uninitialized".into()]);
            }
            if self.major < 12 {
                flags.push("-Wno-uninitialized".into());
            }
        }
        // The user's flags come last, as with any build, so that they can add
        // to ours (e.g. -stdlib=libc++) or override them.
        flags.extend(user.iter().cloned());
        flags
    }

    // The C++ runtime the engine's objects need: the standard library the
    // compiler was found to use, else the platform's usual one.
    fn runtime(&self) -> &'static str {
        if self.libcxx {
            return "c++";
        }
        if self.libstdcxx {
            return "stdc++";
        }
        let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        if matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") {
            "c++"
        } else {
            "stdc++"
        }
    }
}

// The engine's one optimisation level, whatever the profile asks of the macro
// crate (bench/README.md measures why): CXXFLAGS may still override it.
const OPTIMISATION: &str = "-Og";

fn needs_compiler(found: &str) -> ! {
    fail(&format!(
        "kelvo-instrument needs a C++20 compiler: g++ {} or later or clang++ {} or later; set CXX to one ({})",
        MIN_GCC, MIN_CLANG, found
    ))
}

// Asks the compiler for its predefined macros, with <version> included so
// that the standard library's show too; refuses one too old for the engine.
fn probe(cxx: &str, user_flags: &[String]) -> Toolchain {
    let child = compiler(cxx)
        .arg("-std=c++20")
        .args(user_flags)
        .args(["-x", "c++", "-E", "-dM", "-"])
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn();
    let mut child = match child {
        Ok(child) => child,
        Err(e) if e.kind() == std::io::ErrorKind::NotFound => {
            needs_compiler(&format!("`{}` was not found", cxx))
        }
        Err(e) => needs_compiler(&format!("`{}` cannot be run: {}", cxx, e)),
    };
    if let Some(mut stdin) = child.stdin.take() {
        let _ = stdin.write_all(b"#include <version>\n");
    }
    let output = match child.wait_with_output() {
        Ok(output) => output,
        Err(e) => needs_compiler(&format!("`{}` cannot be run: {}", cxx, e)),
    };
    if !output.status.success() {
        let stderr = String::from_utf8_lossy(&output.stderr);
        let why = stderr.lines().find(|l| !l.trim().is_empty()).unwrap_or("");
        needs_compiler(&format!("`{}` cannot compile C++20: {}", cxx, why.trim()));
    }
    let macros = String::from_utf8_lossy(&output.stdout);
    let value = |name: &str| {
        macros.lines().find_map(|line| {
            let mut words = line.split_whitespace();
            let is_it = words.next() == Some("#define") && words.next() == Some(name);
            is_it.then(|| words.next().unwrap_or("").to_string())
        })
    };
    let number = |name: &str| value(name).and_then(|v| v.trim_end_matches('L').parse::<u32>().ok());
    let (family, major) = match (number("__clang_major__"), number("__GNUC__")) {
        (Some(major), _) => (Family::Clang, major),
        (None, Some(major)) => (Family::Gcc, major),
        (None, None) => (Family::Other, 0),
    };
    let (name, min) = match family {
        Family::Gcc => ("g++", MIN_GCC),
        Family::Clang => ("clang++", MIN_CLANG),
        Family::Other => ("", 0),
    };
    if major < min {
        needs_compiler(&format!("`{}` is {} {}", cxx, name, major));
    }
    if value("__cplusplus").is_none() {
        needs_compiler(&format!(
            "`{}` defines no __cplusplus when preprocessing C++",
            cxx
        ));
    }
    if let Some(standard) = number("__cplusplus").filter(|&v| v < 202002) {
        let command = [cxx.to_string()]
            .iter()
            .chain(user_flags)
            .cloned()
            .collect::<Vec<_>>();
        needs_compiler(&format!(
            "`{}` compiles __cplusplus {}, not C++20's 202002",
            command.join(" "),
            standard
        ));
    }
    Toolchain {
        family,
        major,
        version: value("__VERSION__").unwrap_or_default(),
        libcxx: value("_LIBCPP_VERSION").is_some(),
        libstdcxx: value("__GLIBCXX__").is_some(),
    }
}

// The Rust side of the bridge's vocabulary, from the tables the engine derives
// its own from: the wire format's magic, version, tags and delimiter codes, the
// punctuation characters, the keywords without a raw form and what makes a
// body one the engine reads. bridge.rs includes the file.
fn write_vocabulary(root: &Path, out: &Path) {
    let wire = root.join("bridge/buffer_format.def");
    let tokens = root.join("platform/lex/token_kind.def");
    let diagnostics = root.join("platform/lex/diagnostics.def");
    let wire_entries = def_entries(&wire);
    let token_entries = def_entries(&tokens);
    let diagnostic_entries = def_entries(&diagnostics);
    let mut rust = String::from(
        "// Written by the build script from engine/bridge/buffer_format.def,\n\
         // engine/platform/lex/token_kind.def and engine/platform/lex/diagnostics.def.\n",
    );
    for magic in entries_of(&wire_entries, "KELVO_WIRE_MAGIC", 2, &wire) {
        if magic[1].len() != 4 || !magic[1].is_ascii() {
            fail(&format!("{}: a magic is four ASCII bytes", wire.display()));
        }
        rust += &format!(
            "const {}_MAGIC: &[u8; 4] = {};\n",
            magic[0].to_uppercase(),
            byte_string(&magic[1])
        );
    }
    for version in entries_of(&wire_entries, "KELVO_WIRE_VERSION", 1, &wire) {
        rust += &format!("const VERSION: u8 = {};\n", version[0]);
    }
    for tag in entries_of(&wire_entries, "KELVO_WIRE_TAG", 2, &wire) {
        rust += &format!("const TAG_{}: u8 = {};\n", screaming(&tag[0]), tag[1]);
    }
    let delims = entries_of(&wire_entries, "KELVO_WIRE_DELIM", 3, &wire);
    rust += "fn delimiter_code(d: Delimiter) -> u8 {\n    match d {\n";
    for d in &delims {
        rust += &format!("        Delimiter::{} => {},\n", d[1], d[2]);
    }
    rust += "    }\n}\nfn delimiter_of(code: u8) -> Option<Delimiter> {\n    match code {\n";
    for d in &delims {
        rust += &format!("        {} => Some(Delimiter::{}),\n", d[2], d[1]);
    }
    rust += "        _ => None,\n    }\n}\n";
    let puncts: String = entries_of(&token_entries, "KELVO_PUNCT", 1, &tokens)
        .into_iter()
        .map(|p| p[0].clone())
        .collect();
    rust += &format!("const PUNCT_CHARS: &[u8] = {};\n", byte_string(&puncts));
    // A keyword's entry names it by id; its text is in its KELVO_KEYWORD entry.
    let keywords = entries_of(&token_entries, "KELVO_KEYWORD", 3, &tokens);
    let no_raw: Vec<String> = entries_of(&token_entries, "KELVO_NO_RAW", 1, &tokens)
        .into_iter()
        .map(|id| {
            let keyword = keywords.iter().find(|k| k[0] == id[0]);
            keyword.map_or_else(
                || fail(&format!("{}: no keyword {}", tokens.display(), id[0])),
                |k| format!("{:?}", k[1]),
            )
        })
        .collect();
    rust += &format!(
        "fn has_no_raw_form(text: &str) -> bool {{\n    matches!(text, {})\n}}\n",
        no_raw.join(" | ")
    );
    let firsts: Vec<String> = entries_of(&wire_entries, "KELVO_UNREAD_BODY_UNLESS_FIRST", 1, &wire)
        .into_iter()
        .map(|c| byte_char(&c[0]))
        .collect();
    rust += &format!(
        "fn marks_read_body(first: u8) -> bool {{\n    matches!(first, {})\n}}\n",
        firsts.join(" | ")
    );
    let words: Vec<String> = entries_of(&wire_entries, "KELVO_UNREAD_BODY_UNLESS_HOLDS", 1, &wire)
        .into_iter()
        .map(|w| format!("{:?}", w[0]))
        .collect();
    rust += &format!(
        "const READ_BODY_WORDS: [&str; {}] = [{}];\n",
        words.len(),
        words.join(", ")
    );
    // The shim words its own internal errors as the engine does: the text
    // before the one argument, which ends the message.
    let internal = entries_of(&diagnostic_entries, "KELVO_DIAGNOSTIC", 3, &diagnostics)
        .into_iter()
        .find(|d| d[0] == "InternalError")
        .unwrap_or_else(|| fail(&format!("{}: no InternalError", diagnostics.display())));
    match internal[2].strip_suffix("{}") {
        Some(prefix) if internal[1] == "1" && !prefix.contains("{}") => {
            rust += &format!("const INTERNAL_ERROR_PREFIX: &str = {:?};\n", prefix);
        }
        _ => fail(&format!(
            "{}: InternalError's text is to end with its one argument",
            diagnostics.display()
        )),
    }
    write_if_changed(&out.join("bridge_vocabulary.rs"), &rust);
}

// Writes `text` to `path` unless the file holds it already, so that its time
// (and so what is built from it) stays; returns whether it wrote.
fn write_if_changed(path: &Path, text: &str) -> bool {
    if fs::read_to_string(path).map_or(false, |old| old == text) {
        return false;
    }
    if let Err(e) = fs::write(path, text) {
        fail(&format!("cannot write {}: {}", path.display(), e));
    }
    true
}

// The arguments of every entry `name(...)` of a table, which has at least one
// and each of `arity` arguments.
fn entries_of(
    entries: &[(String, Vec<String>)],
    name: &str,
    arity: usize,
    table: &Path,
) -> Vec<Vec<String>> {
    let found: Vec<Vec<String>> = entries
        .iter()
        .filter(|e| e.0 == name)
        .map(|e| e.1.clone())
        .collect();
    if found.is_empty() || found.iter().any(|args| args.len() != arity) {
        fail(&format!(
            "{}: expected entries {}(...) of {} arguments",
            table.display(),
            name,
            arity
        ));
    }
    found
}

// The entries of an X-macro table: each line that starts with a macro's name
// and its arguments in parentheses, as the name and the arguments (a char or
// string literal as its value, adjacent string literals as one, anything else
// as written). An entry may go on over the lines after its first, up to its
// closing parenthesis.
fn def_entries(table: &Path) -> Vec<(String, Vec<String>)> {
    let text = fs::read_to_string(table)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", table.display(), e)));
    let mut entries = Vec::new();
    let mut lines = text.lines().enumerate();
    while let Some((n, line)) = lines.next() {
        let (name, rest) = match line.split_once('(') {
            Some((name, rest))
                if !name.is_empty()
                    && name.bytes().all(|b| b.is_ascii_alphanumeric() || b == b'_') =>
            {
                (name, rest)
            }
            _ => continue,
        };
        let mut entry = rest.to_string();
        let args = loop {
            if let Some(args) = def_arguments(&entry) {
                break args;
            }
            match lines.next() {
                Some((_, more)) => {
                    entry.push('\n');
                    entry.push_str(more);
                }
                None => fail(&format!(
                    "{}:{}: cannot read the entry `{}`",
                    table.display(),
                    n + 1,
                    line
                )),
            }
        };
        entries.push((name.to_string(), args));
    }
    entries
}

// The arguments of an entry, up to its closing parenthesis; a literal stands
// for its value (escapes are of one character: `'\''`).
fn def_arguments(text: &str) -> Option<Vec<String>> {
    let mut args = Vec::new();
    let mut arg = String::new();
    let mut chars = text.chars();
    loop {
        match chars.next()? {
            ')' => {
                args.push(arg);
                return Some(args);
            }
            ',' => args.push(std::mem::take(&mut arg)),
            quote @ ('\'' | '"') => loop {
                match chars.next()? {
                    '\\' => arg.push(chars.next()?),
                    c if c == quote => break,
                    c => arg.push(c),
                }
            },
            c if c.is_whitespace() => {}
            c => arg.push(c),
        }
    }
}

// `TreeRef` as `TREE_REF`.
fn screaming(id: &str) -> String {
    let mut out = String::new();
    for (i, c) in id.chars().enumerate() {
        if i > 0 && c.is_ascii_uppercase() {
            out.push('_');
        }
        out.push(c.to_ascii_uppercase());
    }
    out
}

// ASCII text as a Rust byte string literal.
fn byte_string(text: &str) -> String {
    format!("b\"{}\"", escaped(text))
}

// One ASCII character as a Rust byte literal.
fn byte_char(text: &str) -> String {
    if text.len() != 1 || !text.is_ascii() {
        fail(&format!("`{}` is not one ASCII character", text));
    }
    format!("b'{}'", escaped(text))
}

fn escaped(text: &str) -> String {
    let bytes = text.bytes().flat_map(std::ascii::escape_default);
    bytes.map(char::from).collect()
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    std::process::exit(1);
}

// Every engine .cpp below `dir`; the unit tests beside them are not engine code.
fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {}", dir.display(), e)),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            collect_sources(&path, out);
            continue;
        }
        let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
        if name.ends_with(".cpp") && !name.ends_with("_test.cpp") {
            out.push(path);
        }
    }
}

// `$CXX` may carry arguments of its own ("ccache g++").
fn compiler(cxx: &str) -> Command {
    let mut words = cxx.split_whitespace();
    let mut cmd = Command::new(words.next().unwrap_or("c++"));
    cmd.args(words);
    cmd
}

// The file `$CXX`'s program is, as the system finds it (through PATH when it
// names no folder), with links resolved.
fn program_path(cxx: &str) -> Option<PathBuf> {
    let program = Path::new(cxx.split_whitespace().next()?);
    if program.components().count() > 1 {
        return fs::canonicalize(program).ok();
    }
    env::split_paths(&env::var_os("PATH")?)
        .map(|dir| dir.join(program))
        .find(|p| p.is_file())
        .and_then(|p| fs::canonicalize(p).ok())
}

// What the engine's objects are made by, besides the sources: the compiler
// (the file it is, its arguments in `$CXX`, the version it reports) and the
// flags. Objects made under another key are not reused. `g++` and
// `/usr/bin/g++` are one compiler.
fn objects_key(cxx: &str, program: Option<&Path>, version: &str, flags: &[String]) -> String {
    let command = match program {
        Some(path) => [path.display().to_string()]
            .into_iter()
            .chain(cxx.split_whitespace().skip(1).map(str::to_string))
            .collect::<Vec<_>>()
            .join(" "),
        None => cxx.to_string(),
    };
    format!(
        "compiler: {}\nversion: {}\nflags: {}\n",
        command,
        version,
        flags.join(" ")
    )
}

// The engine is compiled as a unity build: its sources grouped into as many
// parts as jobs, up to `MAX_PARTS`, each part one generated .cpp that includes
// its sources, since most of a file's compile time is the standard headers
// and instantiations every part repeats. A part is a run of neighbours in
// path order: the files of one folder include the same headers and use the
// same templates, which the part then compiles once (less CPU in all than
// spreading them: bench/README.md). Parts are balanced by
// their statements (see `statements`), weighed by what a statement of each
// costs (`statement_weights`), which follow compile time better than size
// does (the Unicode tables are large but cheap); a part whose list is
// unchanged keeps its file (and so its object) from the last build.
fn unity_parts(root: &Path, sources: &[PathBuf], jobs: usize, obj_dir: &Path) -> Vec<PathBuf> {
    let parts = jobs.min(MAX_PARTS).min(sources.len()).max(1);
    let mut sorted: Vec<&PathBuf> = sources.iter().collect();
    sorted.sort();
    let weights = statement_weights(root, &sorted);
    let costs: Vec<usize> = sorted
        .iter()
        .zip(weights)
        .map(|(s, weight)| statements(root, s) * weight)
        .collect();
    // What the parts not yet closed have to share, this one included.
    let mut left: usize = costs.iter().sum();
    let mut groups: Vec<(usize, Vec<&PathBuf>)> = vec![(0, Vec::new())];
    for (src, &cost) in sorted.into_iter().zip(&costs) {
        let open = parts + 1 - groups.len();
        let (held, members) = groups.last().map_or((0, 0), |g| (g.0, g.1.len()));
        // A part closes when the next source would take it past its share by
        // more than half of that source.
        if members > 0 && open > 1 && (2 * held + cost) * open > 2 * left {
            left -= held;
            groups.push((0, Vec::new()));
        }
        if let Some(last) = groups.last_mut() {
            last.0 += cost;
            last.1.push(src);
        }
    }
    groups
        .into_iter()
        .enumerate()
        .map(|(i, (_, members))| {
            let mut text = String::new();
            for src in members {
                text.push_str(&format!("#include \"{}\"\n", engine_path(root, src)));
            }
            let part = obj_dir.join(format!("unity_{}.cpp", i));
            write_if_changed(&part, &text);
            part
        })
        .collect()
}

// The statements (`;`) a source compiles: its own, and those its X-macro
// tables expand to. A source that includes a table (`#include "….def"`) and
// defines a function per entry (views.cpp: an accessor per line of
// views.def) weighs as if it held those functions; a table expanded into
// cases or data adds nothing, as it costs next to nothing to compile.
fn statements(root: &Path, source: &Path) -> usize {
    let text = fs::read_to_string(source).unwrap_or_default();
    let joined = text.replace("\\\n", " ");
    // Each function-defining macro of the source, and the statements of its body.
    let mut bodies: Vec<(&str, usize)> = Vec::new();
    for line in joined.lines() {
        let rest = match line.trim_start().strip_prefix("#define ") {
            Some(rest) => rest,
            None => continue,
        };
        let (name, after) = match rest.split_once('(') {
            Some(split) => split,
            None => continue,
        };
        let body = after.split_once(')').map_or("", |(_, body)| body);
        let count = body.matches(';').count();
        if body.contains('{') && count > 0 {
            bodies.push((name.trim(), count));
        }
    }
    let mut total = text.matches(';').count();
    for line in text.lines() {
        let table = match line.trim_start().strip_prefix("#include \"") {
            Some(rest) if rest.trim_end().ends_with(".def\"") => {
                rest.trim_end().trim_end_matches('"')
            }
            _ => continue,
        };
        let entries = fs::read_to_string(root.join(table)).unwrap_or_default();
        for entry in entries.lines() {
            let called = entry.split_once('(').map_or("", |(name, _)| name.trim());
            total += bodies.iter().find(|b| b.0 == called).map_or(0, |b| b.1);
        }
    }
    total
}

// A source's path below the engine, `/`-separated, as the unity parts include it.
fn engine_path(root: &Path, source: &Path) -> String {
    let rel = source.strip_prefix(root).unwrap_or(source);
    rel.to_string_lossy().replace('\\', "/")
}

// What a statement of each source costs to compile, relative to the others,
// from the engine's weights table (`WEIGHTS`): the first entry whose path
// starts the source's. An entry that starts no source's path is stale (its
// sources renamed or moved), and the build says so rather than weighing them
// as the rest.
fn statement_weights(root: &Path, sources: &[&PathBuf]) -> Vec<usize> {
    let table = root.join(WEIGHTS);
    let weights: Vec<(String, usize)> =
        entries_of(&def_entries(&table), "KELVO_UNITY_WEIGHT", 2, &table)
            .into_iter()
            .map(|e| match e[1].parse() {
                Ok(weight) => (e[0].clone(), weight),
                Err(_) => fail(&format!("{}: `{}` is not a weight", table.display(), e[1])),
            })
            .collect();
    let paths: Vec<String> = sources.iter().map(|s| engine_path(root, s)).collect();
    let weight_of = |path: &str| weights.iter().position(|w| path.starts_with(&w.0));
    let found: Vec<Option<usize>> = paths.iter().map(|p| weight_of(p)).collect();
    for (i, (prefix, _)) in weights.iter().enumerate() {
        if !found.contains(&Some(i)) {
            fail(&format!(
                "{}: `{}` weighs no source of the engine",
                table.display(),
                prefix
            ));
        }
    }
    paths
        .iter()
        .zip(found)
        .map(|(path, at)| {
            at.map_or_else(
                || fail(&format!("{}: no weight for {}", table.display(), path)),
                |at| weights[at].1,
            )
        })
        .collect()
}

// Compiles the unity parts in parallel, one compiler process per part, and
// checks what it made; returns their object files. Objects are reused only
// under the same `key` (the compiler and the flags).
fn compile_all(
    cxx: &str,
    flags: &[String],
    key: &str,
    root: &Path,
    sources: &[PathBuf],
    obj_dir: &Path,
) -> Vec<PathBuf> {
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|j| j.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1);
    let sources = unity_parts(root, sources, jobs, obj_dir);
    let objects: Vec<PathBuf> = sources.iter().map(|s| s.with_extension("o")).collect();
    let stamp = obj_dir.join("compiler");
    let reuse = !write_if_changed(&stamp, key);
    // Every part's compiler runs at once (there are no more parts than jobs);
    // each writes its diagnostics to a file beside its object, so that none
    // can block on a full pipe while another is waited for.
    let mut running = Vec::new();
    for (i, source) in sources.iter().enumerate() {
        if reuse && up_to_date(&objects[i]) {
            continue;
        }
        // An old object left in place would pass for the output of a compiler that wrote none.
        let _ = fs::remove_file(&objects[i]);
        let log = objects[i].with_extension("log");
        let stderr = match fs::File::create(&log) {
            Ok(file) => file,
            Err(e) => fail(&format!("cannot write {}: {}", log.display(), e)),
        };
        let child = compiler(cxx)
            .args(flags)
            .args(["-MMD", "-MF"])
            .arg(objects[i].with_extension("d"))
            .arg("-I")
            .arg(root)
            .arg("-c")
            .arg(source)
            .arg("-o")
            .arg(&objects[i])
            .stdout(Stdio::null())
            .stderr(stderr)
            .spawn();
        match child {
            Ok(child) => running.push((i, log, child)),
            Err(e) => fail(&format!("cannot run the C++ compiler `{}`: {}", cxx, e)),
        }
    }
    // What went wrong, part by part; all of it makes one error.
    let mut problems = Vec::new();
    for (i, log, mut child) in running {
        let status = child.wait();
        let stderr = fs::read_to_string(&log).unwrap_or_default();
        match status {
            Ok(s) if s.success() => {
                for line in stderr.lines() {
                    println!("cargo:warning={}", line);
                }
                if !objects[i].is_file() {
                    problems.push((i, "exited with success but wrote no object".to_string()));
                }
            }
            Ok(s) => {
                eprintln!("{}", stderr);
                problems.push((i, format!("failed ({})", s)));
            }
            Err(e) => problems.push((i, format!("could not be waited for: {}", e))),
        }
    }
    if problems.is_empty() {
        problems = check_objects(root, &sources, &objects);
    }
    if problems.is_empty() {
        return objects;
    }
    // None of them is reused: the next build compiles them again.
    for (i, _) in &problems {
        let _ = fs::remove_file(&objects[*i]);
    }
    let parts: Vec<String> = problems
        .iter()
        .map(|(i, what)| format!("on {}, {}", file_name(&sources[*i]), what))
        .collect();
    fail(&format!(
        "the C++ compiler `{}` did not build the engine: {} (the engine's parts and their logs are in {})",
        cxx,
        parts.join("; "),
        obj_dir.display()
    ))
}

fn file_name(path: &Path) -> String {
    path.file_name()
        .map_or_else(String::new, |n| n.to_string_lossy().into_owned())
}

// Whether the objects are what the shim can link: each one an ELF or Mach-O
// object file, and one of them defining the engine's entry. Returns each
// part that is not, with why.
fn check_objects(root: &Path, parts: &[PathBuf], objects: &[PathBuf]) -> Vec<(usize, String)> {
    let mut problems = Vec::new();
    let mut entry = false;
    for (i, object) in objects.iter().enumerate() {
        let read = fs::read(object).map_err(|e| format!("cannot read it: {}", e));
        match read.and_then(|bytes| defines(&bytes, ENTRY).map_err(str::to_string)) {
            Ok(defined) => entry |= defined,
            Err(why) => problems.push((i, format!("{} is {}", file_name(object), why))),
        }
    }
    if entry || !problems.is_empty() {
        return problems;
    }
    // The part whose sources define the entry is the one that came out wrong.
    let holder = parts.iter().enumerate().find_map(|(i, part)| {
        let text = fs::read_to_string(part).unwrap_or_default();
        text.lines()
            .filter_map(|l| l.strip_prefix("#include \"")?.strip_suffix('"'))
            .find(|src| {
                fs::read_to_string(root.join(src))
                    .map_or(false, |t| t.contains(&format!("{}(", ENTRY)))
            })
            .map(|src| (i, src.to_string()))
    });
    let (i, source) = holder.unwrap_or((0, "the engine".to_string()));
    vec![(
        i,
        format!(
            "{} does not define the engine's entry `{}`, which {} does",
            file_name(&objects[i]),
            ENTRY,
            source
        ),
    )]
}

// Whether an object file defines `symbol` for others to link; an error says
// what the bytes are instead. Formats: ELF and 64- or 32-bit little-endian
// Mach-O, those of the platforms the engine builds on.
fn defines(object: &[u8], symbol: &str) -> Result<bool, &'static str> {
    match object {
        [0x7f, b'E', b'L', b'F', ..] => elf_defines(object, symbol).ok_or("a malformed ELF object"),
        [0xcf, 0xfa, 0xed, 0xfe, ..] => {
            macho_defines(object, true, symbol).ok_or("a malformed Mach-O object")
        }
        [0xce, 0xfa, 0xed, 0xfe, ..] => {
            macho_defines(object, false, symbol).ok_or("a malformed Mach-O object")
        }
        _ => Err("not an object file (no ELF or Mach-O header)"),
    }
}

// An object file's bytes, read as integers of either byte order; any read
// past the end is `None`.
struct Bytes<'a> {
    data: &'a [u8],
    big: bool,
}

impl Bytes<'_> {
    // `at`, if it lies inside: a record's fields are then read at small offsets from it without overflow.
    fn inside(&self, at: u64) -> Option<u64> {
        (at < self.data.len() as u64).then_some(at)
    }

    fn slice(&self, at: u64, len: u64) -> Option<&[u8]> {
        let at = usize::try_from(at).ok()?;
        self.data
            .get(at..at.checked_add(usize::try_from(len).ok()?)?)
    }

    fn uint(&self, at: u64, size: u64) -> Option<u64> {
        let b = self.slice(at, size)?;
        let fold = |v: u64, x: &u8| v << 8 | u64::from(*x);
        Some(if self.big {
            b.iter().fold(0, fold)
        } else {
            b.iter().rev().fold(0, fold)
        })
    }
}

// The NUL-terminated name at `offset` of a string table.
fn name_at(table: &[u8], offset: u64) -> Option<&[u8]> {
    let rest = table.get(usize::try_from(offset).ok()?..)?;
    rest.split(|&b| b == 0).next()
}

// ELF: a global or weak symbol of that name in a symbol table, defined in a
// section of the file. A GCC LTO object keeps its symbols elsewhere, so it
// defines nothing here, as it does nothing a plain link could use.
fn elf_defines(object: &[u8], symbol: &str) -> Option<bool> {
    let wide = match object.get(4)? {
        1 => false,
        2 => true,
        _ => return None,
    };
    let r = Bytes {
        data: object,
        big: *object.get(5)? == 2,
    };
    let word = if wide { 8 } else { 4 };
    // The section headers (e_shoff, e_shentsize, e_shnum), and where a header
    // keeps its sh_offset, sh_size, sh_link and sh_entsize.
    let (table, size, count) = if wide {
        (r.uint(0x28, 8)?, r.uint(0x3a, 2)?, r.uint(0x3c, 2)?)
    } else {
        (r.uint(0x20, 4)?, r.uint(0x2e, 2)?, r.uint(0x30, 2)?)
    };
    let (offset_at, size_at, link_at, entsize_at) = if wide {
        (24, 32, 40, 56)
    } else {
        (16, 20, 24, 36)
    };
    // Records smaller than their fields are malformed (and would not move the reads below on).
    let (header_size, symbol_size) = if wide { (64, 24) } else { (40, 16) };
    if size < header_size {
        return None;
    }
    let header = |i: u64| r.inside(table.checked_add(i.checked_mul(size)?)?);
    // Past 0xff00 sections the count is kept in the first header's sh_size.
    let count = match count {
        0 if table != 0 => r.uint(header(0)? + size_at, word)?,
        n => n,
    };
    let (info_at, section_at) = if wide { (4, 6) } else { (12, 14) };
    for i in 0..count {
        let h = header(i)?;
        const SYMTAB: u64 = 2;
        if r.uint(h + 4, 4)? != SYMTAB {
            continue;
        }
        let strings = header(r.uint(h + link_at, 4)?)?;
        let names = r.slice(
            r.uint(strings + offset_at, word)?,
            r.uint(strings + size_at, word)?,
        )?;
        let (start, len, entry) = (
            r.uint(h + offset_at, word)?,
            r.uint(h + size_at, word)?,
            r.uint(h + entsize_at, word)?,
        );
        if entry < symbol_size {
            return None;
        }
        for n in 0..len / entry {
            let e = r.inside(start.checked_add(n * entry)?)?;
            let bind = r.uint(e + info_at, 1)? >> 4;
            // Defined (not SHN_UNDEF), global (1) or weak (2).
            if r.uint(e + section_at, 2)? != 0
                && (bind == 1 || bind == 2)
                && name_at(names, r.uint(e, 4)?)? == symbol.as_bytes()
            {
                return Some(true);
            }
        }
    }
    Some(false)
}

// Mach-O: an external symbol defined in a section (N_EXT, N_SECT, no
// N_STAB bits) in the LC_SYMTAB table, named with C's leading underscore.
fn macho_defines(object: &[u8], wide: bool, symbol: &str) -> Option<bool> {
    let r = Bytes {
        data: object,
        big: false,
    };
    let commands = r.uint(16, 4)?;
    let mut at: u64 = if wide { 32 } else { 28 };
    let entry = if wide { 16 } else { 12 };
    let wanted = format!("_{}", symbol);
    for _ in 0..commands {
        let (command, size) = (r.uint(at, 4)?, r.uint(at + 4, 4)?);
        const LC_SYMTAB: u64 = 2;
        if command == LC_SYMTAB {
            let (start, count) = (r.uint(at + 8, 4)?, r.uint(at + 12, 4)?);
            let names = r.slice(r.uint(at + 16, 4)?, r.uint(at + 20, 4)?)?;
            for n in 0..count {
                let e = r.inside(start + n * entry)?;
                let kind = r.uint(e + 4, 1)?;
                if kind & 0xe0 == 0
                    && kind & 0x0e == 0x0e
                    && kind & 0x01 == 1
                    && name_at(names, r.uint(e, 4)?)? == wanted.as_bytes()
                {
                    return Some(true);
                }
            }
        }
        if size < 8 {
            return None;
        }
        at += size;
    }
    Some(false)
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

// An object is current when it is newer than every file its dependency list
// (written by the compiler beside it) names.
fn up_to_date(object: &Path) -> bool {
    let built = match modified(object) {
        Some(t) => t,
        None => return false,
    };
    let deps = match fs::read_to_string(object.with_extension("d")) {
        Ok(deps) => deps,
        Err(_) => return false,
    };
    let joined = deps.replace("\\\n", " ").replace("\\ ", "\u{0}");
    let mut files = joined
        .split_whitespace()
        .skip(1)
        .map(|f| f.replace('\u{0}', " "));
    files.all(|f| modified(Path::new(&f)).map_or(false, |t| t <= built))
}

fn archive(cxx: &str, objects: &[PathBuf], lib: &Path) {
    let ar = env::var("AR")
        .ok()
        .filter(|a| !a.is_empty())
        .unwrap_or_else(|| {
            let asked = compiler(cxx).arg("-print-prog-name=ar").output().ok();
            let named = asked.map(|o| String::from_utf8_lossy(&o.stdout).trim().to_string());
            named
                .filter(|n| !n.is_empty())
                .unwrap_or_else(|| "ar".to_string())
        });
    let _ = fs::remove_file(lib);
    let status = Command::new(&ar).arg("crs").arg(lib).args(objects).status();
    match status {
        Ok(s) if s.success() => {}
        Ok(s) => fail(&format!("`{}` failed ({}) making {}", ar, s, lib.display())),
        Err(e) => fail(&format!("cannot run the archiver `{}`: {}", ar, e)),
    }
}
