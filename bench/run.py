#!/usr/bin/env python3
"""What the macro costs its users, side by side with a syn-based peer and the floor.

1. Clean build of the macro crate, as a user's crate depending on it builds it
   (build script included): wall and CPU time, with every core and with 2 jobs,
   against the syn peer (syn + quote + proc-macro2 from Debian's packaged
   sources) and an identity attribute.
2. Expansion inside rustc (its expand_crate timer, -Z time-passes) of N
   generated functions under #[instrument], the identity attribute and the syn
   peer, and of the replay: the same crate expanded beforehand by kelvo-expand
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


def bench_build(runs, before):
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
    jobs = {"all": str(os.cpu_count() or 2), "2": "2"}
    results = {}
    for name, path in crates.items():
        target = os.path.join(path, "target")
        run(["cargo", "fetch", "--offline"], cwd=path)  # the lock file, outside the timing
        for j, n in jobs.items():
            walls, cpus = [], []
            for _ in range(runs):
                shutil.rmtree(target, ignore_errors=True)
                w, c = timed(["cargo", "build", "--offline", "-q"], path,
                             {"CARGO_BUILD_JOBS": n, "CARGO_TARGET_DIR": target})
                walls.append(w)
                cpus.append(c)
            results[(name, j)] = (walls, cpus)
    print(f"\nclean build of the macro crate (seconds; median [min-max] of {runs})")
    print(f"{'':<18}{'wall, all cores':>22}{'CPU, all cores':>22}{'wall, 2 jobs':>22}{'CPU, 2 jobs':>22}")
    for name in crates:
        row = [summary(results[(name, j)][k]) for j in jobs for k in (0, 1)]
        print(f"{name:<18}" + "".join(f"{c:>22}" for c in row))
    ours, peer = "kelvo-instrument", "syn peer"
    ratios = [statistics.median(results[(ours, j)][k]) / statistics.median(results[(peer, j)][k])
              for j in jobs for k in (0, 1)]
    print(f"{'ours / syn peer':<18}" + "".join(f"{r:>21.2f}x" for r in ratios))
    if before:
        ratios = [statistics.median(results[("before", j)][k]) / statistics.median(results[(peer, j)][k])
                  for j in jobs for k in (0, 1)]
        print(f"{'before / syn peer':<18}" + "".join(f"{r:>21.2f}x" for r in ratios))


def expand_crate_ms(path, target, check=False):
    """rustc's expand_crate over the subject at `path`, in a build or (`check`) a check."""
    os.utime(os.path.join(path, "src", "lib.rs"))
    mode = ["--profile=check"] if check else []
    out = run(["cargo", "rustc", "--offline", "-q", "--lib", *mode, "--", "-Z", "time-passes"], cwd=path,
              env={"RUSTC_BOOTSTRAP": "1", "CARGO_TARGET_DIR": target}, capture=True)
    for line in out.splitlines():
        m = re.search(r"time:\s*([0-9.]+);.*\bexpand_crate\b", line)
        if m:
            return float(m.group(1)) * 1000
    sys.exit(f"no expand_crate time in the output of rustc for {path}:\n{out}")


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
    times = {}
    for name, path in paths.items():
        # One target: the dependencies build once (the before checkout's crates apart).
        target = os.path.join(WORK, "target-before" if name == "before" else "target-subjects")
        run(["cargo", "build", "--offline", "-q", "--lib"], cwd=path, env={"CARGO_TARGET_DIR": target})
        times[name] = [expand_crate_ms(path, target) for _ in range(runs)]
    print(f"\nexpansion inside rustc, {n} functions (expand_crate; microseconds per function;"
          f" median [min-max] of {runs})")
    label = {"instrument": "#[instrument]", "before": "#[instrument], before", "identity": "identity attribute",
             "peer": "syn peer", "replay": "replay (no macro)"}
    for name in paths:
        print(f"{label[name]:<22}{summary(times[name], 1000.0 / n):>24}")
    med = {k: statistics.median(v) for k, v in times.items()}
    floor = med["identity"] + med["replay"]
    print(f"{'floor (identity+replay)':<22}{floor * 1000 / n:>12.1f}")
    print(f"{'ours / floor':<22}{med['instrument'] / floor:>12.2f}x")
    print(f"{'ours / syn peer':<22}{med['instrument'] / med['peer']:>12.2f}x")
    if "before" in med:
        print(f"{'before / floor':<22}{med['before'] / floor:>12.2f}x")
        print(f"{'ours / before':<22}{med['instrument'] / med['before']:>12.2f}x")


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
        bench_build(a.build_runs, before)
    if not a.skip_expand:
        bench_expand(a.functions, a.expand_runs, subjects(a.functions, before))
    if a.profile:
        profile(a.profile)


# bench/callsites/measure.py loads this file for its helpers.
if __name__ == "__main__":
    main()
