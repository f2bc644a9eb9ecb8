//! What `Filter::from_env` makes of `KELVO_LOG`, and what it says on standard
//! error: each value is read in a child process, this test binary run again,
//! so that the variable and the real standard error are its own.

use std::process::Command;

use kelvo::filter::{Filter, ENV};

/// The child's side: prints what `from_env` answered. Ignored, so that it
/// runs only when the test below asks for it, never as a test that passes
/// having read nothing.
#[test]
#[ignore = "the child of kelvo_log_values_and_what_is_said_about_them"]
fn child_reads_the_variable() {
    match Filter::from_env() {
        Ok(Some(filter)) => println!("answer: {}", filter),
        Ok(None) => println!("answer: none"),
        Err(err) => println!("answer: error: {}", err),
    }
}

fn read_in_child(value: &str) -> (String, String) {
    let out = Command::new(std::env::current_exe().unwrap())
        .args([
            "--exact",
            "child_reads_the_variable",
            "--ignored",
            "--nocapture",
        ])
        .args(["--test-threads", "1"])
        .env(ENV, value)
        .output()
        .unwrap();
    assert!(out.status.success(), "{:?}: {:?}", value, out);
    let stdout = String::from_utf8(out.stdout).unwrap();
    let answer = stdout
        .lines()
        // The harness starts the line with the test's name.
        .find_map(|line| line.split_once("answer: ").map(|(_, answer)| answer))
        .unwrap_or_else(|| panic!("{:?}: no answer in {:?}", value, stdout));
    (answer.to_string(), String::from_utf8(out.stderr).unwrap())
}

fn ignored(directive: &str, why: &str) -> String {
    format!(
        "KELVO_LOG: ignored filter directive {:?}: {}\n",
        directive, why
    )
}

#[test]
fn kelvo_log_values_and_what_is_said_about_them() {
    let level = |meant: &str| format!("not a level; did you mean {:?}?", meant);
    let numbers = "levels are numbered 1 (trace) to 5 (error)";
    let joined = |meant: &str| {
        format!(
            "directives are separated by commas; did you mean {:?}?",
            meant
        )
    };
    #[rustfmt::skip]
    let cases: Vec<(&str, &str, String)> = vec![
        // Valid values say nothing, however odd a target looks.
        ("warn,app=debug", "warn,app=debug", String::new()),
        ("off", "off", String::new()),
        ("tracer,warp,app::warning,x-y.z", "off,app::warning=trace,tracer=trace,x-y.z=trace,warp=trace",
            String::new()),
        ("", "none", String::new()),
        (" , ", "none", String::new()),
        // A slip is named with what was meant; the rest still counts, and
        // with nothing left it is as if the variable were empty.
        ("warning", "none", ignored("warning", &level("warn"))),
        ("dbug,app=info", "off,app=info", ignored("dbug", &level("debug"))),
        ("err", "none", ignored("err", &level("error"))),
        ("0", "none", ignored("0", numbers)),
        ("6,app=warn", "off,app=warn", ignored("6", numbers)),
        ("-1", "none", ignored("-1", numbers)),
        ("info;demo=trace", "none", ignored("info;demo=trace", &joined("info,demo=trace"))),
        ("warn, info;demo=trace", "warn", ignored("info;demo=trace", &joined("info,demo=trace"))),
        ("WARNING,debug,Inf", "debug",
            ignored("WARNING", &level("warn")) + &ignored("Inf", &level("info"))),
        // A bad level is still an error, named after the variable.
        ("app=loud", "error: KELVO_LOG: bad filter directive \"app=loud\": unknown level \"loud\" \
            (expected trace, debug, info, warn, error, 1-5 or off)", String::new()),
        ("app=warning", "error: KELVO_LOG: bad filter directive \"app=warning\": unknown level \
            \"warning\" (expected trace, debug, info, warn, error, 1-5 or off)", String::new()),
    ];
    for (value, answer, said) in cases {
        let (got, stderr) = read_in_child(value);
        assert_eq!(
            (got.as_str(), stderr.as_str()),
            (answer, said.as_str()),
            "{:?}",
            value
        );
    }
}
