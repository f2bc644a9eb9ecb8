//! Compiles the C++ engine with the system's C++ compiler into a static
//! library and links it, with the C++ runtime, into the crate being built.
//! Shared by every crate that carries the engine (the shim and its test twin).

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const ENGINE_DIRS: [&str; 3] = ["platform", "src", "bridge"];
const CXX_FLAGS: [&str; 6] = ["-std=c++20", "-O2", "-fPIC", "-DNDEBUG", "-Wall", "-Wextra"];

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    // The engine ships inside this package; the test twin under tests/ borrows the shim's.
    let root = [manifest.join("engine"), manifest.join("../../kelvo-instrument/engine")]
        .into_iter()
        .find(|d| d.join("bridge").join("abi.h").is_file())
        .unwrap_or_else(|| {
            fail(&format!(
                "no engine sources (engine/bridge/abi.h) in {}",
                manifest.display()
            ))
        });
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap_or_default());
    for dir in ENGINE_DIRS {
        println!("cargo:rerun-if-changed={}", root.join(dir).display());
    }
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=AR");

    let mut sources = Vec::new();
    for dir in ENGINE_DIRS {
        collect_sources(&root.join(dir), &mut sources);
    }
    sources.sort();
    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_string());
    let obj_dir = out.join("engine");
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail(&format!("cannot create {}: {}", obj_dir.display(), e));
    }
    let objects = compile_all(&cxx, &root, &sources, &obj_dir);
    archive(&cxx, &objects, &out.join("libkelvo_engine.a"));

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=kelvo_engine");
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let runtime = if matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") {
        "c++"
    } else {
        "stdc++"
    };
    println!("cargo:rustc-link-lib=dylib={}", runtime);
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

// Compiles the sources in parallel, one compiler process per file and up to
// the job count cargo gives; returns the object files in source order.
fn compile_all(cxx: &str, root: &Path, sources: &[PathBuf], obj_dir: &Path) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|src| {
            let rel = src
                .strip_prefix(root)
                .unwrap_or(src)
                .to_string_lossy()
                .replace(['/', '\\'], "_");
            obj_dir.join(format!("{}.o", rel.trim_end_matches(".cpp")))
        })
        .collect();
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|j| j.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1);
    let mut flags: Vec<&str> = CXX_FLAGS.to_vec();
    if is_old_gcc(cxx) {
        // GCC 12 reports these inside libstdc++'s own string and optional code
        // at -O2 (false positives fixed in GCC 13).
        flags.extend(["-Wno-restrict", "-Wno-maybe-uninitialized"]);
    }
    // Objects made by another compiler or with other flags are not reused.
    let stamp = obj_dir.join("compiler");
    let command = format!("{} {}", cxx, flags.join(" "));
    let reuse = fs::read_to_string(&stamp).map_or(false, |s| s == command);
    if !reuse {
        if let Err(e) = fs::write(&stamp, &command) {
            fail(&format!("cannot write {}: {}", stamp.display(), e));
        }
    }
    let next = AtomicUsize::new(0);
    let results: Mutex<Vec<(usize, std::io::Result<Output>)>> = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs.min(sources.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                if i >= sources.len() {
                    break;
                }
                if reuse && up_to_date(&objects[i]) {
                    continue;
                }
                let result = compiler(cxx)
                    .args(&flags)
                    .args(["-MMD", "-MF"])
                    .arg(objects[i].with_extension("d"))
                    .arg("-I")
                    .arg(root)
                    .arg("-c")
                    .arg(&sources[i])
                    .arg("-o")
                    .arg(&objects[i])
                    .output();
                if let Ok(mut all) = results.lock() {
                    all.push((i, result));
                }
            });
        }
    });
    let mut results = results.into_inner().unwrap_or_else(|e| e.into_inner());
    results.sort_by_key(|r| r.0);
    let mut failed = false;
    for (i, result) in results {
        match result {
            Ok(output) => {
                let stderr = String::from_utf8_lossy(&output.stderr);
                if output.status.success() {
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
            Err(e) => fail(&format!("cannot run the C++ compiler `{}`: {}", cxx, e)),
        }
    }
    if failed {
        std::process::exit(1);
    }
    objects
}

fn is_old_gcc(cxx: &str) -> bool {
    let ask = |flag: &str| {
        let output = compiler(cxx).arg(flag).output().ok();
        output
            .map(|o| String::from_utf8_lossy(&o.stdout).into_owned())
            .unwrap_or_default()
    };
    if ask("--version").contains("clang") {
        return false;
    }
    let major = ask("-dumpfullversion")
        .trim()
        .split('.')
        .next()
        .and_then(|m| m.parse::<u32>().ok());
    major.map_or(false, |m| m < 13)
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
