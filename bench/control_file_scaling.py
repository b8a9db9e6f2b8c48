#!/usr/bin/env python3
# A scan, a backup and a restore of one control directory with many small files, against
# an unpaced qmxsim on a pty: the time per file as the number of files grows. Each run
# is a whole zizezaz process; the time per file is (run with N files - run with 1 file)
# / (N - 1), so that connecting and logging in do not hide a per-file cost that grows.
#   bench/control_file_scaling.py BUILD_DIR [--quick]
# The scan, being quick, is the median of SCAN_RUNS runs.
# Target: the time per file at the largest N within 1.5 times that at the smallest (a
# sorted insertion, a search or a re-read per file would make it grow with N).
import os
import shutil
import sys
import tempfile

from qmx_session import Sim, Tools, run_zizezaz

MODES = ("scan", "backup", "restore")
SCAN_RUNS = 7


def make_directory(root, count):
    folder = os.path.join(root, "QMX", "D")
    os.makedirs(folder, exist_ok=True)
    # Names out of order, so that the listing has to be sorted.
    for i in range(count):
        number = (i * 7919) % count
        with open(os.path.join(folder, f"P{number:05d}.H"), "w") as out:
            out.write(f"%\nO{number}\n" + "".join(f"N{n} G01 X{number % 97} Y{n}\n" for n in range(8)))


def seconds(tools, work, count):
    """Wall seconds of the scan, the backup and the restore of `count` files."""
    root = os.path.join(work, f"source-{count}")
    make_directory(root, count)
    run = os.path.join(work, f"run-{count}")
    os.makedirs(run)
    times = {}
    sim = Sim(tools, work, f"source-{count}", root, 115200)
    try:
        # A scan is quick: the median of a few keeps the noise out of its time per file.
        scans = sorted(run_zizezaz(tools, sim, run, "S", "QMX:", "S", "B115200")[0]
                       for _ in range(SCAN_RUNS))
        times["scan"] = scans[SCAN_RUNS // 2]
        times["backup"], _ = run_zizezaz(tools, sim, run, "B", "QMX:", "N", "B115200")
    finally:
        sim.stop()
    target = os.path.join(work, f"target-{count}")
    sim = Sim(tools, work, f"target-{count}", target, 115200)
    try:
        times["restore"], _ = run_zizezaz(tools, sim, run, "B", "R", "B115200", "Y", "Z1")
    finally:
        sim.stop()
    restored = len(os.listdir(os.path.join(target, "QMX", "D")))
    if restored != count:
        raise SystemExit(f"restored {restored} of {count} files")
    return times


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    counts = [500, 2500] if "--quick" in sys.argv else [1000, 10000]
    tools = Tools(build)
    work = tempfile.mkdtemp()
    try:
        base = seconds(tools, work, 1)
        per_file = {}
        print(f"{'N':>6} {'run':<8} {'s':>8} {'ms per file':>12}")
        for count in counts:
            times = seconds(tools, work, count)
            for mode in MODES:
                per_file[mode, count] = (times[mode] - base[mode]) / (count - 1)
                print(f"{count:>6} {mode:<8} {times[mode]:8.2f} {per_file[mode, count] * 1e3:12.3f}")
    finally:
        shutil.rmtree(work)
    ok = True
    for mode in MODES:
        growth = per_file[mode, counts[-1]] / per_file[mode, counts[0]]
        ok &= growth <= 1.5
        print(f"growth of the time per file, {mode}, N={counts[-1]} against N={counts[0]}: "
              f"{growth:.2f} (target 1.5 and below)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
