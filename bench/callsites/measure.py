#!/usr/bin/env python3
"""What rustc spends on the code that kelvo's macros leave in a user's crate, against the log crate.

Subjects, all measured in one run, in rounds (each subject once a round, the order turning by one
each round, so that a drift of the machine's load spreads over all of them):

(a) replay: N functions under #[instrument], expanded beforehand by kelvo-expand and compiled with
    no attribute macro, which leaves rustc the generated code and kelvo's macros in it; its floor
    is the same functions with no attribute.
(b) kelvo: M hand-written call sites, three shapes in turn, three to a function: an info! with two
    fields and a formatted message, a debug! with a target, an info_span! entered.
(c) log: the same call sites with Debian's log crate (0.4.17). Its key-value form is behind the
    unstable `kv_unstable` feature, so the fields are format arguments, and the span becomes an
    info! of its name and field. The floor of (b) and (c) is the same functions with no call site.

For each subject: rustc's expand_crate (-Z time-passes, in a check), the wall time of a whole
`cargo check` and rustc's peak resident memory in it; then, from one check under callgrind of a
crate a fifth that size, the instructions of expand_crate and of the whole rustc run. Figures are
per function (a) or per call site (b, c), in all and net of the floor; the net times are taken
round by round, so their ranges are those of paired differences.

With --before DIR, the kelvo crate of another checkout is measured beside this one in (a) and (b),
so that a change to kelvo's macros shows its before and after from the same run.
"""
import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.dirname(HERE)
REPO = os.path.dirname(BENCH)
_spec = importlib.util.spec_from_file_location("bench_run", os.path.join(BENCH, "run.py"))
bench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bench)
WORK = os.path.join(bench.WORK, "callsites")  # below bench/, so bench/.cargo/config.toml applies

IMPORTS = {"kelvo": "use kelvo::{debug, info, info_span};", "log": "use log::{debug, info};", "none": ""}
# `.entered()` is how users write an entered span; `enter()` keeps the guard of a span held in a local.
SPAN = {
    "entered": 'let _g = info_span!("work", id = x).entered();',
    "enter": 'let span = info_span!("work", id = x);\n    let _g = span.enter();',
}


def call_sites(library, span_guard):
    return {
        "kelvo": ['info!(a = 1, b = ?y, "message {}", x);',
                  'debug!(target: "bench::db", "loaded {}", x);',
                  SPAN[span_guard]],
        "log": ['info!("message {} a={} b={:?}", x, 1, y);',
                'debug!(target: "bench::db", "loaded {}", x);',
                'info!("work id={}", x);'],
    }.get(library, [])


def manifest(path, kelvo):
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "kelvo-bench-subject"\nversion = "0.0.0"\nedition = "2021"\n'
                'publish = false\n\n[workspace]\n\n[dependencies]\n'
                f'kelvo = {{ path = "{kelvo}/kelvo" }}\nlog = "0.4"\n')


def call_site_subject(path, sites, library, kelvo, span_guard):
    """A crate of `sites` call sites of `library` (kelvo, log, or none: the functions alone)."""
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    manifest(path, kelvo)
    shapes = call_sites(library, span_guard)
    lines = ["#![allow(unused)]", IMPORTS[library]]
    for i in range((sites + 2) // 3):
        body = "".join(f"    {shapes[k]}\n" for k in range(min(3, sites - 3 * i)) if shapes)
        lines.append(f"pub fn f{i}(x: u64, y: &[u32]) -> u64 {{\n{body}    x + y.len() as u64\n}}")
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def function_subjects(prefix, functions):
    """The replay of `functions` instrumented functions, and the same functions with no attribute."""
    replay = bench.replay_subject(prefix + "replay", functions)
    plain = prefix + "plain"
    subprocess.run([sys.executable, bench.GEN, plain, str(functions), "identity"], check=True)
    lib = os.path.join(plain, "src", "lib.rs")
    with open(lib) as f:
        text = f.read()
    # The replay's head, and functions without their attribute.
    text = text.replace("use kelvo_bench_identity::identity;", "use kelvo::instrument;").replace("#[identity]\n", "")
    with open(lib, "w") as f:
        f.write(text)
    return replay, plain


def subjects(prefix, functions, sites, span_guard, before):
    """Every subject's crate, by name; the groups of the table: (count, unit, floor, members)."""
    replay, plain = function_subjects(prefix, functions)
    paths = {"replay": replay, "plain functions": plain}
    for library in ("kelvo", "log", "none"):
        paths[library] = call_site_subject(prefix + library, sites, library, REPO, span_guard)
    if before:
        paths["replay, before"] = prefix + "replay-before"
        shutil.copytree(replay, paths["replay, before"], dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("target", "Cargo.lock"))
        manifest(paths["replay, before"], before)
        paths["kelvo, before"] = call_site_subject(prefix + "kelvo-before", sites, "kelvo", before, span_guard)
    function_rows = ["replay"] + (["replay, before"] if before else [])
    site_rows = ["kelvo"] + (["kelvo, before"] if before else []) + ["log"]
    groups = [(functions, "instrumented function", "plain functions", function_rows),
              (sites, "call site", "none", site_rows)]
    return paths, groups


def slug(name):
    return name.replace(", ", "-").replace(" ", "-")


def checked(path, target):
    """Wall seconds of one `cargo check` of the subject (its dependencies checked before), and the
    peak resident memory of rustc in it, in MiB."""
    os.utime(os.path.join(path, "src", "lib.rs"))
    with open(os.path.join(WORK, "check.log"), "w+") as log:
        start = time.monotonic()
        child = subprocess.Popen(["cargo", "check", "--offline", "-q", "--lib"], cwd=path,
                                 env=dict(os.environ, CARGO_TARGET_DIR=target),
                                 stdout=subprocess.DEVNULL, stderr=log)
        # wait4 gives cargo's usage with that of the children it waited for (rustc) folded in:
        # the largest resident size among them is rustc's.
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            log.seek(0)
            sys.exit(f"cargo check failed in {path}:\n{log.read()}")
    return wall, usage.ru_maxrss / 1024


def measure(paths, rounds):
    """{subject: {"expand": [s], "check": [s], "peak": [MiB]}}, a value per round."""
    # A target each: the subjects are crates of one name, which would share their outputs.
    target = {name: os.path.join(WORK, "target-" + slug(name)) for name in paths}
    for name, path in paths.items():
        # Dependencies once, outside the timing; the first check of each subject is not counted.
        bench.expand_crate_ms(path, target[name], check=True)
        checked(path, target[name])
    res = {name: {"expand": [], "check": [], "peak": []} for name in paths}
    names = list(paths)
    for r in range(rounds):
        for name in names[r % len(names):] + names[:r % len(names)]:
            res[name]["expand"].append(bench.expand_crate_ms(paths[name], target[name], check=True) / 1000)
            wall, peak = checked(paths[name], target[name])
            res[name]["check"].append(wall)
            res[name]["peak"].append(peak)
    return res


def counts(groups):
    """{subject: the functions or call sites its figures are divided by}."""
    return {name: count for count, _, floor, members in groups for name in members + [floor]}


def instructions(paths, groups):
    """{subject: (expand_crate, whole rustc)} instructions of one check under callgrind, per function
    or call site."""
    per = counts(groups)
    out = {}
    for name, path in paths.items():
        target = os.path.join(WORK, "target-callgrind-" + slug(name))
        profile = bench.under_callgrind(path, target, "callsites-" + slug(name), "check")
        listing = bench.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", profile], capture=True)
        expand = bench.inclusive_cost(bench.costs(listing), bench.EXPAND_CRATE)
        with open(profile) as f:
            total = next(int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:")))
        out[name] = (expand / per[name], total / per[name])
    return out


def table(groups, res, instr):
    """Prints a block per group: its subjects, the floor, each net of the floor, and the ratios."""
    head = ["expand_crate us", "cargo check us", "peak MiB", "expand k instr", "rustc k instr"]
    width = [24, 24, 22, 16, 16]

    def line(label, cells):
        print(f"{label:<26}" + "".join(f"{c:>{w}}" for c, w in zip(cells, width)))

    for count, unit, floor, members in groups:
        print(f"\nper {unit}: {count} of them (a fifth under callgrind); "
              f"median [min-max] of {len(res[floor]['check'])} rounds; peak memory for the whole crate")
        line("", head)
        net = {}
        for name in members + [floor]:
            r = res[name]
            line(name, [bench.summary(r["expand"], 1e6 / count), bench.summary(r["check"], 1e6 / count),
                        bench.summary(r["peak"], 1.0, 0)]
                 + [f"{c / 1e3:.1f}" for c in instr[name]])
        for name in members:
            r, f = res[name], res[floor]
            paired = {k: [a - b for a, b in zip(r[k], f[k])] for k in ("expand", "check", "peak")}
            net[name] = [statistics.median(paired["expand"]), statistics.median(paired["check"])] + \
                [(a - b) for a, b in zip(instr[name], instr[floor])]
            line(f"{name} - floor", [bench.summary(paired["expand"], 1e6 / count),
                                     bench.summary(paired["check"], 1e6 / count),
                                     "+" + bench.summary(paired["peak"], 1.0, 0)]
                 + [f"{(a - b) / 1e3:.1f}" for a, b in zip(instr[name], instr[floor])])
        peers = [m for m in members if m != members[0]]
        for peer in peers:
            ours = members[0]
            ratios = [a / b if b else float("nan") for a, b in zip(net[ours], net[peer])]
            line(f"{ours} / {peer}, net", [f"{ratios[0]:.2f}x", f"{ratios[1]:.2f}x", ""]
                 + [f"{x:.2f}x" for x in ratios[2:]])


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--functions", type=int, default=2000, help="instrumented functions of (a)")
    p.add_argument("--call-sites", type=int, default=10000, help="call sites of (b) and (c)")
    p.add_argument("--rounds", type=int, default=9)
    p.add_argument("--span-guard", choices=sorted(SPAN), default="enter",
                   help="how the span call site holds its guard (entered: `.entered()`)")
    p.add_argument("--skip-callgrind", action="store_true")
    p.add_argument("--before", metavar="DIR", default="",
                   help="also measure the kelvo crate of the checkout at DIR (e.g. a worktree of main)")
    a = p.parse_args()
    before = os.path.abspath(os.path.join(os.environ.get("KELVO_BENCH_CALLER_DIR", os.getcwd()), a.before)) \
        if a.before else ""
    if before and not os.path.isfile(os.path.join(before, "kelvo", "Cargo.toml")):
        sys.exit(f"--before {a.before}: no kelvo/Cargo.toml there")
    os.makedirs(WORK, exist_ok=True)
    # Every check does all of its work: none of it is taken from an earlier run's incremental state.
    os.environ["CARGO_INCREMENTAL"] = "0"
    print(f"{bench.run(['rustc', '--version'], capture=True).strip()}; {os.cpu_count()} cores; "
          f"span guard: {a.span_guard}")
    paths, groups = subjects(os.path.join(WORK, "subject-"), a.functions, a.call_sites, a.span_guard, before)
    res = measure(paths, a.rounds)
    if a.skip_callgrind:
        instr = {name: (0, 0) for name in paths}
    else:
        instr = instructions(*subjects(os.path.join(WORK, "callgrind-"), max(1, a.functions // 5),
                                       max(1, a.call_sites // 5), a.span_guard, before))
    table(groups, res, instr)


main()
