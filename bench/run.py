#!/usr/bin/env python3
"""What the macro costs its users, side by side with a syn-based peer and the floor.

1. Clean build of the macro crate, as a user's crate depending on it builds it
   (build script included): wall and CPU time at 1, 2 and 4 jobs and every
   core (a job count N as a machine of N cores: cargo's jobs and the CPUs
   that taskset lets the build use), against the syn peer (syn + quote + proc-macro2 from Debian's packaged
   sources) and an identity attribute.
2. Expansion inside rustc (its expand_crate timer, -Z time-passes) and the
   wall time of a whole `cargo check`, in interleaved rounds, of N generated
   functions under #[instrument], the identity attribute and the syn peer, and
   of the replay: the same crate expanded beforehand by kelvo-expand
   and compiled with no attribute, which is what rustc spends on the generated
   code itself. The floor is identity + replay.
3. With --profile N: where the macro's instructions go (callgrind over one
   rustc run of N functions): the shim's conversions, the engine, and the
   share of our library against the compiler serving it; then expand_crate in
   instructions for ours, the identity attribute and the replay over the same
   N functions, a ratio to the floor that the machine's load does not move.

With --before DIR, the macro crate of another checkout (a worktree of main,
say) is measured beside this one in each table, so that a change's before and
after come from the same run.

Medians with min-max of the runs; every figure of a table comes from the same run.
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
WORK = os.path.join(HERE, ".work")  # below bench/, so bench/.cargo/config.toml applies
GEN = os.path.join(HERE, "rustc", "gen.py")


def run(cmd, cwd=None, env=None, capture=False):
    full_env = dict(os.environ, **(env or {}))
    r = subprocess.run(cmd, cwd=cwd, env=full_env, text=True,
                       stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                       stderr=subprocess.STDOUT if capture else subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)} (in {cwd})\n{r.stdout if capture else r.stderr}")
    return r.stdout if capture else ""


def timed(cmd, cwd, env):
    """Wall and CPU (user + system of every child) seconds of one command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    run(cmd, cwd=cwd, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def summary(values, scale=1.0, digits=1):
    v = sorted(x * scale for x in values)
    return f"{statistics.median(v):.{digits}f} [{v[0]:.{digits}f}-{v[-1]:.{digits}f}]"


def user_crate(name, dep):
    """An empty library crate whose only dependency is the macro crate under test."""
    path = os.path.join(WORK, name)
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write(f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                f'[workspace]\n\n[dependencies]\n{dep}\n')
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write("")
    return path


def bench_build(runs, before, job_counts):
    crates = {
        "kelvo-instrument": user_crate(
            "user-ours", f'kelvo-instrument = {{ path = "{REPO}/kelvo-instrument" }}'),
    }
    if before:
        crates["before"] = user_crate(
            "user-before", f'kelvo-instrument = {{ path = "{before}/kelvo-instrument" }}')
    crates |= {
        "syn peer": user_crate(
            "user-peer", f'kelvo-bench-syn-peer = {{ path = "{HERE}/rustc/syn-peer" }}'),
        "identity": user_crate(
            "user-identity", f'kelvo-bench-identity = {{ path = "{HERE}/rustc/identity" }}'),
    }
    cores = os.cpu_count() or 2
    jobs = {j: cores if j == "all" else min(int(j), cores) for j in job_counts}
    for path in crates.values():
        run(["cargo", "fetch", "--offline"], cwd=path)  # the lock file, outside the timing
    results = {(name, j): ([], []) for name in crates for j in jobs}
    # Rounds outside, so that a drift of the machine's load reaches every crate and job count alike.
    # A job count is a machine of that many cores: cargo's jobs, and the CPUs the build may use.
    for _ in range(runs):
        for name, path in crates.items():
            target = os.path.join(path, "target")
            for j, n in jobs.items():
                shutil.rmtree(target, ignore_errors=True)
                w, c = timed(["taskset", "-c", f"0-{n - 1}", "cargo", "build", "--offline", "-q"], path,
                             {"CARGO_BUILD_JOBS": str(n), "CARGO_TARGET_DIR": target})
                results[(name, j)][0].append(w)
                results[(name, j)][1].append(c)
    print(f"\nclean build of the macro crate (seconds; median [min-max] of {runs}; N jobs: N cores)")
    print(f"{'':<18}" + "".join(f"{f'{k}, {j} jobs':>22}" for j in jobs for k in ("wall", "CPU")))
    for name in crates:
        row = [summary(results[(name, j)][k]) for j in jobs for k in (0, 1)]
        print(f"{name:<18}" + "".join(f"{c:>22}" for c in row))
    for ours in ["kelvo-instrument"] + (["before"] if before else []):
        ratios = [statistics.median(results[(ours, j)][k]) / statistics.median(results[("syn peer", j)][k])
                  for j in jobs for k in (0, 1)]
        print(f"{ours.replace('kelvo-instrument', 'ours') + ' / syn peer':<18}"
              + "".join(f"{r:>21.2f}x" for r in ratios))


def expand_crate_ms(path, target, check=False):
    """rustc's expand_crate over the subject at `path`, in a build or (`check`) a check."""
    os.utime(os.path.join(path, "src", "lib.rs"))
    mode = ["--profile=check"] if check else []
    out = run(["cargo", "rustc", "--offline", "-q", "--lib", *mode, "--", "-Z", "time-passes"], cwd=path,
              env={"RUSTC_BOOTSTRAP": "1", "CARGO_TARGET_DIR": target, "CARGO_INCREMENTAL": "0"}, capture=True)
    for line in out.splitlines():
        m = re.search(r"time:\s*([0-9.]+);.*\bexpand_crate\b", line)
        if m:
            return float(m.group(1)) * 1000
    sys.exit(f"no expand_crate time in the output of rustc for {path}:\n{out}")


def checked(path, target):
    """Wall seconds of one whole `cargo check` of the subject at `path` (its dependencies checked before;
    incremental compilation off, so that it does all of its work), and rustc's peak resident memory in
    it, in MiB."""
    os.utime(os.path.join(path, "src", "lib.rs"))
    with tempfile.TemporaryFile("w+") as log:
        start = time.monotonic()
        child = subprocess.Popen(["cargo", "check", "--offline", "-q", "--lib"], cwd=path,
                                 env=dict(os.environ, CARGO_TARGET_DIR=target, CARGO_INCREMENTAL="0"),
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


def slug(name):
    """A subject's name as a file name."""
    return re.sub(r"[^a-z0-9]+", "-", name)


def interleaved(paths, rounds, measure, work=WORK):
    """measure(name, path, target) for each subject once a round, the order turning by one each round
    so that a drift of the machine's load spreads over all of them; a list of results per subject.
    Each subject has a target of its own below `work`: they are crates of one name, which would share
    their outputs."""
    target = {name: os.path.join(work, "target-" + slug(name)) for name in paths}
    names = list(paths)
    for name in names:
        # Dependencies once, outside the timing; the first run of each subject is not counted.
        measure(name, paths[name], target[name])
    res = {name: [] for name in names}
    for r in range(rounds):
        for name in names[r % len(names):] + names[:r % len(names)]:
            res[name].append(measure(name, paths[name], target[name]))
    return res


def kelvo_expand():
    build = os.path.join(REPO, "build-bench")
    run(["cmake", "-S", REPO, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKELVO_TESTS=OFF"])
    run(["cmake", "--build", build, "-j", str(min(os.cpu_count() or 2, 8)), "--target", "kelvo-expand"])
    return os.path.join(build, "kelvo-expand")


def subjects(n, before):
    """The generated crates: one per attribute, the before checkout's, and the replay of ours."""
    paths = {}
    for attr in ("instrument", "identity", "peer"):
        paths[attr] = os.path.join(WORK, f"subject-{attr}")
        run([sys.executable, GEN, paths[attr], str(n), attr])
    if before:
        # Its own generator, so that the subject depends on its crates.
        paths["before"] = os.path.join(WORK, "subject-before")
        run([sys.executable, os.path.join(before, "bench", "rustc", "gen.py"), paths["before"], str(n), "instrument"])
    paths["replay"] = replay_subject(os.path.join(WORK, "subject-replay"), n)
    return paths


def replay_subject(path, n):
    """The instrumented subject of n functions, expanded by kelvo-expand: no macro left."""
    run([sys.executable, GEN, path, str(n), "instrument"])
    lib = os.path.join(path, "src", "lib.rs")
    expanded = run([kelvo_expand(), lib], capture=True)
    with open(lib, "w") as f:
        f.write(expanded)
    return path


def bench_expand(n, runs, paths):
    res = interleaved(paths, runs, lambda name, path, target: (
        expand_crate_ms(path, target, check=True), checked(path, target)[0] * 1000))
    times = {name: [r[0] for r in v] for name, v in res.items()}
    checks = {name: [r[1] for r in v] for name, v in res.items()}
    print(f"\nexpansion inside rustc, {n} functions (microseconds per function; median [min-max] of {runs}"
          f" interleaved rounds)")
    print(f"{'':<24}{'expand_crate':>24}{'whole cargo check':>24}")
    label = {"instrument": "#[instrument]", "before": "#[instrument], before", "identity": "identity attribute",
             "peer": "syn peer", "replay": "replay (no macro)"}
    for name in paths:
        print(f"{label[name]:<24}{summary(times[name], 1000.0 / n):>24}{summary(checks[name], 1000.0 / n):>24}")
    med = {k: statistics.median(v) for k, v in times.items()}
    chk = {k: statistics.median(v) for k, v in checks.items()}
    floor = med["identity"] + med["replay"]
    print(f"{'floor (identity+replay)':<24}{floor * 1000 / n:>14.1f}")
    print(f"{'ours / floor':<24}{med['instrument'] / floor:>14.2f}x")
    print(f"{'ours / syn peer':<24}{med['instrument'] / med['peer']:>14.2f}x{chk['instrument'] / chk['peer']:>23.2f}x")
    print(f"{'ours / replay':<24}{'':>15}{chk['instrument'] / chk['replay']:>23.2f}x")
    if "before" in med:
        print(f"{'before / floor':<24}{med['before'] / floor:>14.2f}x")
        print(f"{'ours / before':<24}{med['instrument'] / med['before']:>14.2f}x{chk['instrument'] / chk['before']:>23.2f}x")


WRAPPER = """#!/bin/sh
# Runs the subject crate's rustc under callgrind, every other crate as usual.
for a in "$@"; do
  if [ "$a" = kelvo_bench_subject ]; then
    exec valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$KELVO_CALLGRIND_OUT.%p" "$@"
  fi
done
exec "$@"
"""


def under_callgrind(path, target, tag, command="build"):
    """The callgrind output of one rustc run (`cargo COMMAND`) over the subject at `path`, its dependencies
    built first."""
    run(["cargo", command, "--offline", "-q", "--lib"], cwd=path, env={"CARGO_TARGET_DIR": target})
    wrapper = os.path.join(WORK, "callgrind-rustc.sh")
    with open(wrapper, "w") as f:
        f.write(WRAPPER)
    os.chmod(wrapper, 0o755)
    prefix = f"callgrind.{tag}.out."
    for old in os.listdir(WORK):
        if old.startswith(prefix):
            os.remove(os.path.join(WORK, old))
    os.utime(os.path.join(path, "src", "lib.rs"))
    run(["cargo", command, "--offline", "-q", "--lib"], cwd=path,
        env={"CARGO_TARGET_DIR": target, "RUSTC_WRAPPER": wrapper, "KELVO_CALLGRIND_OUT": os.path.join(WORK, prefix[:-1])})
    outs = [os.path.join(WORK, f) for f in os.listdir(WORK) if f.startswith(prefix)]
    return max(outs, key=os.path.getsize)


def inclusive_cost(inclusive, *symbols):
    """The largest inclusive cost of each symbol (C++ ones without their parameters), summed."""
    return sum(max((c for name, _, c in inclusive if name == s or name.startswith(s + "(")), default=0)
               for s in symbols)


EXPAND_CRATE = "<rustc_expand::expand::MacroExpander>::expand_crate"


def profile(n):
    """Instructions of one rustc run of the subject, by object file; then expand_crate against the floor."""
    path = os.path.join(WORK, "profile-instrument")
    run([sys.executable, GEN, path, str(n), "instrument"])
    target = os.path.join(WORK, "target-profile")
    biggest = under_callgrind(path, target, "instrument")
    inclusive = costs(run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", biggest], capture=True))
    exclusive = costs(run(["callgrind_annotate", "--threshold=100", biggest], capture=True))

    def incl(*symbols):
        return inclusive_cost(inclusive, *symbols)

    pm = "<proc_macro::TokenStream as core::"
    macro = incl("<rustc_expand::proc_macro::AttrProcMacro as rustc_expand::base::AttrProcMacro>::expand")
    ours = sum(c for _, obj, c in exclusive if os.path.basename(obj).startswith("libkelvo_instrument"))
    rows = [
        ("the macro's calls, in all", macro),
        ("  input to the engine's buffer (shim)", incl("kelvo_instrument::bridge::Input::new")),
        # Rust 1.63 lists a stream lazily, a bridge call per tree, under other names.
        ("    input trees listed by rustc",
         incl(pm + "iter::traits::collect::IntoIterator>::into_iter",
              "proc_macro::token_stream::<impl core::iter::traits::collect::IntoIterator for "
              "proc_macro::TokenStream>::into_iter",
              "<proc_macro::token_stream::IntoIter as core::iter::traits::iterator::Iterator>::next")),
        ("    bodies printed to tell if they are read", incl("kelvo_instrument::bridge::unread_body")),
        ("  the engine (C++)", incl("kelvo_instrument::bridge::Input::run")),
        ("    input decoded", incl("kelvo::bridge::decode_input")),
        ("    answer encoded", incl("kelvo::bridge::encode_output")),
        ("  answer to compiler tokens (shim + rustc)", incl("kelvo_instrument::bridge::Input::tokens_from")),
        ("    text lexed by rustc", incl(pm + "str::traits::FromStr>::from_str")),
        ("    trees and streams joined by rustc",
         incl(pm + "iter::traits::collect::FromIterator<proc_macro::TokenTree>>::from_iter",
              pm + "iter::traits::collect::FromIterator<proc_macro::TokenStream>>::from_iter")),
        ("our library's own instructions", ours),
    ]
    print(f"\none rustc run of {n} instrumented functions under callgrind (dev profile, as users build it)")
    for label, cost in rows:
        print(f"{label:<44}{cost / n / 1e3:>10.1f} k instr/function{100.0 * cost / max(macro, 1):>8.1f}%")

    identity = os.path.join(WORK, "profile-identity")
    run([sys.executable, GEN, identity, str(n), "identity"])
    expand = {"instrument": incl(EXPAND_CRATE)}
    for name, subject in (("identity", identity), ("replay", replay_subject(os.path.join(WORK, "profile-replay"), n))):
        out = under_callgrind(subject, target, name)
        expand[name] = inclusive_cost(
            costs(run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out], capture=True)), EXPAND_CRATE)
    floor = expand["identity"] + expand["replay"]
    print(f"\nexpand_crate under callgrind, the same {n} functions (k instr/function)")
    for label, cost in (("#[instrument]", expand["instrument"]), ("identity attribute", expand["identity"]),
                        ("replay (no macro)", expand["replay"]), ("floor (identity+replay)", floor)):
        print(f"{label:<44}{cost / n / 1e3:>10.1f}")
    print(f"{'ours / floor':<44}{expand['instrument'] / max(floor, 1):>10.2f}x")


def costs(text):
    """(function, object, instructions) of each line of callgrind_annotate's listing."""
    out = []
    for line in text.splitlines():
        m = re.match(r"\s*([0-9,]+)\s+\(\s*[0-9.]+%\)\s+[^:]*:(.*?)\s+\[([^\]]+)\]\s*$", line)
        if m:
            out.append((m.group(2), m.group(3), int(m.group(1).replace(",", ""))))
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--functions", type=int, default=2000)
    p.add_argument("--build-runs", type=int, default=3)
    p.add_argument("--build-jobs", default="1,2,4,all",
                   help="the job counts of the clean build, comma-separated (all: every core)")
    p.add_argument("--expand-runs", type=int, default=7)
    p.add_argument("--skip-build", action="store_true")
    p.add_argument("--skip-expand", action="store_true")
    p.add_argument("--profile", type=int, metavar="N", default=0,
                   help="also profile one rustc run over N functions with callgrind")
    p.add_argument("--before", metavar="DIR", default="",
                   help="also measure the macro crate of the checkout at DIR (e.g. a worktree of main)")
    a = p.parse_args()
    os.makedirs(WORK, exist_ok=True)
    before = os.path.join(os.environ.get("KELVO_BENCH_CALLER_DIR", os.getcwd()), a.before) if a.before else ""
    if before and not os.path.isfile(os.path.join(before, "kelvo-instrument", "Cargo.toml")):
        sys.exit(f"--before {a.before}: no kelvo-instrument/Cargo.toml there")
    print(f"{run(['rustc', '--version'], capture=True).strip()}; {os.cpu_count()} cores")
    if not a.skip_build:
        bench_build(a.build_runs, before, a.build_jobs.split(","))
    if not a.skip_expand:
        bench_expand(a.functions, a.expand_runs, subjects(a.functions, before))
    if a.profile:
        profile(a.profile)


# bench/callsites/measure.py loads this file for its helpers.
if __name__ == "__main__":
    main()
