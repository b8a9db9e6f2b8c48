#!/usr/bin/env python3
# Backup and restore of binary files over a pty against a qmxsim that paces the line
# (--pace), beside the protocol's own maximum: every telegram between the first file
# request and the last file end costs its text (each 10h doubled) and 11 bytes of
# framing and handshake (ENQ, DLE '0', DLE STX, DLE ETX, check byte, DLE '1', EOT), at
# 10 bits a byte. The share is that line time over the time qmxsim's log shows for the
# same telegrams. The CPU time is zizezaz's whole run (user + system, from its rusage)
# over the transfer time. The targets hold for a backup and for a restore into a control
# with large blocks (qmxsim's default); rows marked * are shown beside them: a control
# without large blocks (256-byte telegrams), and qmxsim as a raw TCP serial server, where
# zizezaz paces its own sending by the character time.
#   bench/line_throughput.py BUILD_DIR [--quick]
# Targets: at least 99 % of the maximum; zizezaz's CPU under 5 % of one core.
import os
import random
import shutil
import sys
import tempfile

from qmx_session import Sim, Tools, run_zizezaz, telegrams

FRAMING = 11
DLE = 0x10


def make_files(root, total, count):
    """`count` binary files of `total` bytes together, in QMX:, deterministic."""
    folder = os.path.join(root, "QMX")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(11)
    for i in range(count):
        with open(os.path.join(folder, f"F{i:02d}.CYC"), "wb") as out:
            out.write(rng.randbytes(total // count))


def host_path(root, control_path):
    partition, _, rest = control_path.partition(":\\")
    return os.path.join(root, partition, *rest.split("\\"))


def line_share(log_path, root, baud, first_code, last_sender):
    """(share of the maximum, transfer seconds, payload bytes) from qmxsim's log."""
    seen = telegrams(log_path)
    start = next(i for i, t in enumerate(seen) if t.code == first_code)
    end = max(i for i, t in enumerate(seen) if t.code == "T_FD" and t.sender == last_sender)
    # A received telegram is logged when it is in, a sent one before it goes: the window
    # holds what lies between the two lines, and the last one when it was received.
    window = seen[start + 1:end + (1 if last_sender == "PC" else 0)]
    data, offset = b"", 0
    if first_code in ("R_FL", "C_FL"):
        data = open(host_path(root, seen[start].name), "rb").read()
    wire = payload = 0
    for t in window:
        if t.code in ("R_FL", "C_FL"):
            data, offset = open(host_path(root, t.name), "rb").read(), 0
        if t.code == "S_FL":
            chunk = data[offset:offset + t.length - 4]
            offset += len(chunk)
            if len(chunk) != t.length - 4 or list(chunk[:len(t.logged)]) != t.logged:
                raise SystemExit(f"the log's S_FL does not match the file at {offset}")
            doubled = chunk.count(DLE)
            payload += len(chunk)
        elif t.complete:
            doubled = t.logged.count(DLE)
        else:
            raise SystemExit(f"cannot count the DLEs of {t.code} ({t.length} bytes)")
        wire += t.length + doubled + FRAMING
    seconds = seen[end].when - seen[start].when
    return wire * 10 / baud / seconds, seconds, payload


def report(what, share, seconds, payload, cpu, held=True):
    """One row; a row not `held` to the targets is marked * and never fails."""
    cpu_share = cpu / seconds
    ok = (share >= 0.99 and cpu_share < 0.05) or not held
    if not held:
        what += " *"
    print(f"{what:<46} {payload / 1024:8.0f} KiB {seconds:8.1f} s {payload / seconds:9.0f} B/s "
          f"{share * 100:7.2f} % {cpu:7.2f} s {cpu_share * 100:6.2f} % "
          f"{cpu / (payload / 1e6):6.2f}  {'' if ok else 'MISSED'}")
    return ok


def backup(tools, work, total, count, baud, tcp=False):
    tag = f"{baud}{'-tcp' if tcp else ''}"
    root = os.path.join(work, f"backup-{tag}")
    make_files(root, total, count)
    run = os.path.join(work, f"run-backup-{tag}")
    os.makedirs(run)
    sim = Sim(tools, work, f"backup-{tag}", root, baud, "--pace", tcp=tcp)
    try:
        _, cpu = run_zizezaz(tools, sim, run, "B", "QMX:", "N", f"B{baud}")
    finally:
        sim.stop()
    share, seconds, payload = line_share(sim.log, root, baud, "R_FL", "QMX")
    return report(f"backup at {baud}{', raw TCP' if tcp else ''}", share, seconds, payload, cpu,
                  held=not tcp)


def restore(tools, work, total, count, baud, features, telegram, tcp=False, held=True):
    tag = f"{telegram}{'-tcp' if tcp else ''}"
    source = os.path.join(work, f"source-{tag}")
    make_files(source, total, count)
    run = os.path.join(work, f"run-restore-{tag}")
    os.makedirs(run)
    sim = Sim(tools, work, f"source-{tag}", source, 115200)
    try:
        run_zizezaz(tools, sim, run, "B", "QMX:", "N", "B115200")
    finally:
        sim.stop()
    target = os.path.join(work, f"target-{tag}")
    sim = Sim(tools, work, f"target-{tag}", target, baud, "--pace", "--features", features, tcp=tcp)
    try:
        _, cpu = run_zizezaz(tools, sim, run, "B", "R", f"B{baud}", "Y", "Z1")
    finally:
        sim.stop()
    for name in os.listdir(os.path.join(source, "QMX")):
        if open(os.path.join(source, "QMX", name), "rb").read() != \
                open(os.path.join(target, "QMX", name), "rb").read():
            raise SystemExit(f"restored {name} differs")
    share, seconds, payload = line_share(sim.log, source, baud, "C_FL", "PC")
    return report(f"restore at {baud}, {telegram}-byte telegrams{', raw TCP' if tcp else ''}",
                  share, seconds, payload, cpu, held=held and not tcp)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    quick = "--quick" in sys.argv
    tools = Tools(build)
    fast, slow = (100 * 1024, 12 * 1024) if quick else (2 * 1024 * 1024, 200 * 1024)
    work = tempfile.mkdtemp()
    try:
        print(f"{'':<46} {'payload':>12} {'transfer':>10} {'throughput':>11} "
              f"{'of max':>9} {'CPU':>9} {'of time':>8} {'s/MB':>6}")
        ok = backup(tools, work, fast, 8, 115200)
        ok &= backup(tools, work, slow, 4, 9600)
        ok &= restore(tools, work, fast, 8, 115200, "13", 1024)
        # A control without large blocks: 256-byte telegrams throughout, five round
        # trips over the pty per 24 ms telegram, where the target's restore sends 1024.
        restore(tools, work, fast, 8, 115200, "03", 256, held=False)
        # The same against qmxsim as a network serial server: the PC paces its own
        # sending there, by the character time.
        backup(tools, work, fast, 8, 115200, tcp=True)
        restore(tools, work, fast, 8, 115200, "13", 1024, tcp=True)
    finally:
        shutil.rmtree(work)
    print("targets: at least 99 % of the maximum, CPU under 5 % of the transfer time "
          "(* shown beside them)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
