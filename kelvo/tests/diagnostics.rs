//! The errors and warnings users see, from the real compiler: every fixture
//! in `tests/ui` is compiled as a crate of its own that depends on `kelvo`,
//! and the compiler's diagnostics on the fixture (level, line:column of the
//! primary span, message) must be exactly those its header announces:
//!
//! ```text
//! //@ error 7:28: expected only a single `name` argument
//! ```

#[path = "support/json.rs"]
mod json;

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// Marks a fixture whose messages come from `#[diagnostic::on_unimplemented]`,
/// checked only where the compiler knows it.
const NEEDS_ATTRIBUTES: &str = "needs diagnostic attributes";

/// The diagnostics a fixture announces in its `//@ ` lines.
fn expected(source: &str) -> Vec<String> {
    source
        .lines()
        .filter_map(|line| line.strip_prefix("//@ "))
        .filter(|line| *line != NEEDS_ATTRIBUTES)
        .map(str::to_string)
        .collect()
}

/// Compiles `fixture` as the library of a crate depending on `kelvo`; returns
/// its diagnostics as `LEVEL LINE:COL: MESSAGE`, in the compiler's order.
fn compile(fixture: &Path, work: &Path) -> Vec<String> {
    let name = fixture.file_stem().unwrap().to_str().unwrap();
    let krate = work.join(name);
    fs::create_dir_all(krate.join("src")).unwrap();
    let kelvo = Path::new(env!("CARGO_MANIFEST_DIR"));
    let manifest = format!(
        "[package]\nname = \"ui-{}\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n\
         [lib]\npath = {:?}\n\n[dependencies]\nkelvo = {{ path = {:?} }}\n\n[workspace]\n",
        name.replace('_', "-"),
        fixture,
        kelvo
    );
    fs::write(krate.join("Cargo.toml"), manifest).unwrap();
    let cargo = std::env::var("CARGO").unwrap_or_else(|_| "cargo".into());
    // A target directory of their own: the one running this test is locked.
    let output = Command::new(cargo)
        .args([
            "check",
            "--offline",
            "--quiet",
            "--message-format=json",
            "--target-dir",
        ])
        .arg(work.join("target"))
        .current_dir(&krate)
        .output()
        .expect("cargo runs");
    let stdout = String::from_utf8(output.stdout).unwrap();
    let mut found = Vec::new();
    for line in stdout.lines() {
        let record = json::parse(line).unwrap_or_else(|e| panic!("{}: {}", e, line));
        if record.get("reason").as_str() != Some("compiler-message") {
            continue;
        }
        let message = record.get("message");
        let primary = message
            .get("spans")
            .as_array()
            .iter()
            .find(|s| s.get("is_primary") == &json::Json::Bool(true));
        if let Some(mut span) = primary {
            let in_fixture = |span: &json::Json| {
                Path::new(span.get("file_name").as_str().unwrap())
                    .ends_with(fixture.file_name().unwrap())
            };
            // An error inside the library's macros stands where the user wrote
            // what expanded to them, as the compiler shows it.
            while !in_fixture(span) {
                match span.get("expansion").get("span") {
                    json::Json::Null => break,
                    outer => span = outer,
                }
            }
            let in_fixture = in_fixture(span);
            let place = format!(
                "{}:{}",
                span.get("line_start").as_u64().unwrap(),
                span.get("column_start").as_u64().unwrap()
            );
            found.push(format!(
                "{} {}: {}",
                message.get("level").as_str().unwrap(),
                if in_fixture {
                    place
                } else {
                    format!("{} (not in the fixture)", place)
                },
                message.get("message").as_str().unwrap()
            ));
        }
    }
    assert!(
        !found.is_empty() || output.status.success(),
        "cargo failed without a diagnostic on the fixture:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    found
}

#[test]
fn every_fixture_gives_exactly_its_announced_diagnostics() {
    let ui = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/ui");
    let work = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("ui");
    let mut fixtures: Vec<PathBuf> = fs::read_dir(&ui)
        .unwrap()
        .map(|entry| entry.unwrap().path())
        .filter(|path| path.extension().map_or(false, |e| e == "rs"))
        .collect();
    fixtures.sort();
    assert!(!fixtures.is_empty(), "no fixture in {}", ui.display());
    let mut failures = Vec::new();
    for fixture in &fixtures {
        let source = fs::read_to_string(fixture).unwrap();
        if source.contains(&format!("//@ {}\n", NEEDS_ATTRIBUTES)) && !cfg!(kelvo_diagnostic_attr) {
            continue;
        }
        let want = expected(&source);
        let got = compile(fixture, &work);
        if got != want {
            failures.push(format!(
                "{}:\n  expected:\n    {}\n  found:\n    {}",
                fixture.display(),
                want.join("\n    "),
                got.join("\n    ")
            ));
        }
    }
    assert!(failures.is_empty(), "\n{}", failures.join("\n\n"));
}
