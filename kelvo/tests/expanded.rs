//! The expected expansions of `tests/expand/`: each must compile against this
//! library, and run as the same functions under the real attribute do. Files
//! named `error_*` hold compile errors and are left out.

#![allow(dead_code, unused_imports, unused_variables, unused_mut, deprecated, clippy::all)]

#[allow(dead_code)]
#[path = "support/executor.rs"]
mod executor;
#[path = "support/record.rs"]
mod record;

use record::record;

#[path = "../../tests/expand/async.rs"]
mod async_macro;
#[path = "../../tests/expand/async.expanded.rs"]
mod async_expanded;
#[path = "../../tests/expand/fields.rs"]
mod fields_macro;
#[path = "../../tests/expand/fields.expanded.rs"]
mod fields_expanded;
#[path = "../../tests/expand/parents.rs"]
mod parents_macro;
#[path = "../../tests/expand/parents.expanded.rs"]
mod parents_expanded;
#[path = "../../tests/expand/sync.rs"]
mod sync_macro;
#[path = "../../tests/expand/sync.expanded.rs"]
mod sync_expanded;
#[path = "../../tests/expand/warnings.rs"]
mod warnings_macro;
#[path = "../../tests/expand/warnings.expanded.rs"]
mod warnings_expanded;

// Each file's name, its `run` under the macro and its `run` as expanded.
const FILES: &[(&str, fn(), fn())] = &[
    ("async", async_macro::run, async_expanded::run),
    ("fields", fields_macro::run, fields_expanded::run),
    ("parents", parents_macro::run, parents_expanded::run),
    ("sync", sync_macro::run, sync_expanded::run),
    ("warnings", warnings_macro::run, warnings_expanded::run),
];

#[test]
fn expansions_record_what_the_attribute_records() {
    for &(name, under_macro, expanded) in FILES {
        let macro_name = format!("{}_macro", name);
        let expanded_name = format!("{}_expanded", name);
        let modules = [macro_name.as_str(), expanded_name.as_str()];
        let want = record(under_macro, &modules);
        assert!(want.iter().any(|l| l.starts_with("span ")), "{}: {:?}", name, want);
        assert_eq!(record(expanded, &modules), want, "{}", name);
    }
}

// A new file must join the list above, unless it is an error case.
#[test]
fn every_file_that_compiles_is_listed() {
    let dir = concat!(env!("CARGO_MANIFEST_DIR"), "/../tests/expand");
    let mut found: Vec<String> = std::fs::read_dir(dir)
        .unwrap()
        .map(|e| e.unwrap().file_name().into_string().unwrap())
        .filter_map(|f| f.strip_suffix(".expanded.rs").map(str::to_string))
        .filter(|f| !f.starts_with("error_"))
        .collect();
    found.sort();
    let listed: Vec<&str> = FILES.iter().map(|f| f.0).collect();
    assert_eq!(found, listed);
}
