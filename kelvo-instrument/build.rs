//! Compiles the C++ engine with the system's C++ compiler into a static
//! library and links it, with the C++ runtime, into the crate being built.
//! Shared by every crate that carries the engine (the shim and its test twin).

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::thread;
use std::time::SystemTime;

const ENGINE_DIRS: [&str; 3] = ["platform", "src", "bridge"];
// More parts buy no wall time for their CPU time: on 15 cores, 6 parts built
// the crate as fast as 8 (1.7 s) for a fifth less CPU (7.3 s, not 9.4), and
// 4 were slower (2.0 s); see bench/run.sh. Below that, a part per job is the
// quickest: with 2 jobs on 2 cores, 2 parts took 2.8 s, 1 part 4.3 and 3
// parts 3.6; with 4, 4 parts 2.1 s, 3 parts 2.3 and 6 parts 2.5.
const MAX_PARTS: usize = 6;
const CXX_FLAGS: [&str; 5] = ["-std=c++20", "-fPIC", "-DNDEBUG", "-Wall", "-Wextra"];
// The oldest releases the engine has been built with.
const MIN_GCC: u32 = 11;
const MIN_CLANG: u32 = 13;

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    // The engine ships inside this package; the test twin under tests/ borrows the shim's.
    let root = [
        manifest.join("engine"),
        manifest.join("../../kelvo-instrument/engine"),
    ]
    .into_iter()
    .find(|d| d.join("bridge").join("abi.h").is_file())
    .unwrap_or_else(|| {
        fail(&format!(
            "no engine sources (engine/bridge/abi.h) in {}",
            manifest.display()
        ))
    });
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap_or_default());
    // A crate's own C++ beside the engine, in its `cpp/` folder: the test twin's
    // test-only C++, kept out of the engine that the shim links.
    let own = manifest.join("cpp");
    let own = own.is_dir().then(|| own);
    for dir in ENGINE_DIRS.iter().map(|d| root.join(d)).chain(own.clone()) {
        println!("cargo:rerun-if-changed={}", dir.display());
    }
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");
    println!("cargo:rerun-if-env-changed=AR");

    let mut sources = Vec::new();
    for dir in ENGINE_DIRS.iter().map(|d| root.join(d)).chain(own) {
        collect_sources(&dir, &mut sources);
    }
    sources.sort();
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
    let obj_dir = out.join("engine");
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail(&format!("cannot create {}: {}", obj_dir.display(), e));
    }
    let objects = compile_all(
        &cxx,
        &toolchain.flags(&user_flags),
        &root,
        &sources,
        &obj_dir,
    );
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
    libcxx: bool,
    libstdcxx: bool,
}

impl Toolchain {
    fn flags(&self, user: &[String]) -> Vec<String> {
        let mut flags: Vec<String> = CXX_FLAGS.iter().map(|f| f.to_string()).collect();
        flags.push(optimisation().to_string());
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

// Cargo builds a proc macro at opt-level 0 unless asked otherwise (in release
// builds too), and so the engine at -Og: its expansions take about 15%
// longer than at -O1 (bench/run.sh), for a quarter less compile time; -O0
// makes them three times as long, -O2 is no faster than -O1 and -Os slower at
// both. A build that asks for an optimised macro gets -O1.
fn optimisation() -> &'static str {
    match env::var("OPT_LEVEL").as_deref() {
        Ok("0") | Ok("1") | Err(_) => "-Og",
        Ok(_) => "-O1",
    }
}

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
        libcxx: value("_LIBCPP_VERSION").is_some(),
        libstdcxx: value("__GLIBCXX__").is_some(),
    }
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

// The engine is compiled as a unity build: its sources grouped into as many
// parts as jobs, up to `MAX_PARTS`, each part one generated .cpp that includes
// its sources, since most of a file's compile time is the standard headers
// and instantiations every part repeats. A part is a run of neighbours in
// path order: the files of one folder include the same headers and use the
// same templates, which the part then compiles once (at -Og, 0.4 s less CPU
// in all than spreading them, at two parts and at six). Parts are balanced by
// their statements (see `statements`), weighed by what a statement costs in
// their folder (`cost_per_statement`), which follow compile time better than
// size does (the Unicode tables are large but cheap); a part whose list is
// unchanged keeps its file (and so its object) from the last build.
fn unity_parts(root: &Path, sources: &[PathBuf], jobs: usize, obj_dir: &Path) -> Vec<PathBuf> {
    let parts = jobs.min(MAX_PARTS).min(sources.len()).max(1);
    let mut sorted: Vec<&PathBuf> = sources.iter().collect();
    sorted.sort();
    let costs: Vec<usize> = sorted
        .iter()
        .map(|s| statements(root, s) * cost_per_statement(s.strip_prefix(root).unwrap_or(s)))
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
                let rel = src.strip_prefix(root).unwrap_or(src);
                let rel = rel.to_string_lossy().replace('\\', "/");
                text.push_str(&format!("#include \"{}\"\n", rel));
            }
            let part = obj_dir.join(format!("unity_{}.cpp", i));
            if fs::read_to_string(&part).map_or(true, |old| old != text) {
                if let Err(e) = fs::write(&part, &text) {
                    fail(&format!("cannot write {}: {}", part.display(), e));
                }
            }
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

// What a statement of `source` costs to compile, relative to the others: at
// -Og the parser's are plain calls on the cursor (0.6 ms each in a part of
// parser files), the lexer's and the bridge's about 1.0 ms, and those of the
// tree, the views, the walker and everything under src/ about 1.6 ms, as they
// use the views' and the arguments' inline code and templates.
fn cost_per_statement(source: &Path) -> usize {
    let name = source.file_name().and_then(|n| n.to_str()).unwrap_or("");
    if source.starts_with("src") || matches!(name, "tree.cpp" | "views.cpp" | "walker.cpp") {
        16
    } else if name.starts_with("parse_") {
        6
    } else {
        10
    }
}

// Compiles the unity parts in parallel, one compiler process per part;
// returns their object files.
fn compile_all(
    cxx: &str,
    flags: &[String],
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
    // Objects made by another compiler or with other flags are not reused.
    let stamp = obj_dir.join("compiler");
    let command = format!("{} {}", cxx, flags.join(" "));
    let reuse = fs::read_to_string(&stamp).map_or(false, |s| s == command);
    if !reuse {
        if let Err(e) = fs::write(&stamp, &command) {
            fail(&format!("cannot write {}: {}", stamp.display(), e));
        }
    }
    // Every part's compiler runs at once (there are no more parts than jobs);
    // each writes its diagnostics to a file beside its object, so that none
    // can block on a full pipe while another is waited for.
    let mut running = Vec::new();
    for (i, source) in sources.iter().enumerate() {
        if reuse && up_to_date(&objects[i]) {
            continue;
        }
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
    let mut failed = false;
    for (i, log, mut child) in running {
        let status = child.wait();
        let stderr = fs::read_to_string(&log).unwrap_or_default();
        if matches!(status, Ok(s) if s.success()) {
            for line in stderr.lines() {
                println!("cargo:warning={}", line);
            }
        } else {
            eprintln!("{}", stderr);
            eprintln!("error: `{}` failed on {}", cxx, sources[i].display());
            let _ = fs::remove_file(&objects[i]);
            failed = true;
        }
    }
    if failed {
        std::process::exit(1);
    }
    objects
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
