#!/usr/bin/env python3
"""The engine at each optimisation level its build script could choose, in one run.

For each of -O0, -Og and -O1 (given to the build script through CXXFLAGS, which
come after its own flags): the clean build of the macro crate as a user's crate
builds it, wall and CPU with every core and with 2 jobs; and expansion inside
rustc (expand_crate, -Z time-passes) of N generated functions, per function.
Medians with min-max of the runs; every figure comes from the same run.

usage: python3 bench/opt-levels.py [--functions N] [--build-runs R] [--expand-runs R]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # importing run.py leaves no cache beside it
import run as bench  # noqa: E402

LEVELS = ("-O0", "-Og", "-O1")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--functions", type=int, default=2000)
    p.add_argument("--build-runs", type=int, default=3)
    p.add_argument("--expand-runs", type=int, default=7)
    a = p.parse_args()
    os.makedirs(bench.WORK, exist_ok=True)
    crate = bench.user_crate("user-levels", f'kelvo-instrument = {{ path = "{bench.REPO}/kelvo-instrument" }}')
    subject = os.path.join(bench.WORK, "subject-levels")
    bench.run([sys.executable, bench.GEN, subject, str(a.functions), "instrument"])
    bench.run(["cargo", "fetch", "--offline"], cwd=crate)
    jobs = {"all": str(os.cpu_count() or 2), "2": "2"}
    builds, expands = {}, {}
    for level in LEVELS:
        # The build script reads CXXFLAGS, and so does every cargo run below.
        os.environ["CXXFLAGS"] = level
        target = os.path.join(crate, "target")
        for j, n in jobs.items():
            walls, cpus = [], []
            for _ in range(a.build_runs):
                shutil.rmtree(target, ignore_errors=True)
                w, c = bench.timed(["cargo", "build", "--offline", "-q"], crate,
                                   {"CARGO_BUILD_JOBS": n, "CARGO_TARGET_DIR": target})
                walls.append(w)
                cpus.append(c)
            builds[(level, j)] = (walls, cpus)
        subject_target = os.path.join(bench.WORK, "target-levels" + level)
        bench.run(["cargo", "build", "--offline", "-q", "--lib"], cwd=subject, env={"CARGO_TARGET_DIR": subject_target})
        expands[level] = [bench.expand_crate_ms(subject, subject_target) for _ in range(a.expand_runs)]
    os.environ.pop("CXXFLAGS")
    rustc = subprocess.run(["rustc", "--version"], capture_output=True, text=True).stdout.strip()
    print(f"{rustc}; {os.cpu_count()} cores")
    print(f"\nthe engine by optimisation level: clean build of the macro crate (seconds; median [min-max] of"
          f" {a.build_runs}) and expansion of {a.functions} functions (microseconds per function; median"
          f" [min-max] of {a.expand_runs})")
    print(f"{'':<6}{'wall, all cores':>20}{'CPU, all cores':>20}{'wall, 2 jobs':>20}{'CPU, 2 jobs':>20}"
          f"{'expansion':>22}")
    for level in LEVELS:
        row = [bench.summary(builds[(level, j)][k]) for j in jobs for k in (0, 1)]
        row.append(bench.summary(expands[level], 1000.0 / a.functions))
        print(f"{level:<6}" + "".join(f"{c:>20}" for c in row[:4]) + f"{row[4]:>22}")
    base = "-Og"
    print("\nratios to -Og (medians)")
    for level in LEVELS:
        ratios = [statistics.median(builds[(level, j)][k]) / statistics.median(builds[(base, j)][k])
                  for j in jobs for k in (0, 1)]
        ratios.append(statistics.median(expands[level]) / statistics.median(expands[base]))
        print(f"{level:<6}" + "".join(f"{r:>19.2f}x" for r in ratios[:4]) + f"{ratios[4]:>21.2f}x")


if __name__ == "__main__":
    main()
