#!/usr/bin/env python3
# Backup, restore and verify (V, a backup compared with the control it came from) of
# binary files against a qmxsim that paces the line (--pace), on
# each kind of line, beside the protocol's own maximum and beside ZMODEM on the same
# paced line:
#   pty            qmxsim on a pseudo-terminal, its bytes to the PC in groups as a UART's
#                  FIFO hands them on
#   pty, 1 B/read  the same, each byte alone at its line time (--pace-byte-by-byte), as a
#                  UART at low latency or a lightly loaded server hands them on: the PC
#                  wakes for every byte it does not let gather
#   ser2net        RFC 2217 through a real ser2net in front of qmxsim's paced pty
#   raw TCP        qmxsim as a raw TCP serial server, pacing both ways
# each with 1020-byte file telegrams (a control with large blocks) and 252-byte ones.
#
# The protocol's maximum: every telegram between the first file request and the last file
# end costs its framing and handshake (ENQ, DLE '0', DLE STX, the text with each 10h
# doubled, DLE ETX, the check byte, DLE '1', EOT), the acknowledgement telegrams
# included, at 10 bits a byte; "of max" is that line time over the time qmxsim's log
# shows for the same telegrams, "of line" the payload's own line time over it. The CPU
# time is zizezaz's whole run (user + system, from its rusage) over the transfer time,
# and per MiB of payload. The turnaround is the PC's, from a one-byte answer of the
# control (ENQ, EOT) to its next bytes, median and 99th percentile from a wire trace of a
# shorter run of its own (a trace costs CPU). ZMODEM: sz to rz through a relay that paces
# both ways at the same rate, the transfer a user would pick for a plain serial link.
#   bench/line_throughput.py BUILD_DIR [--quick] [--against ZIZEZAZ]
# LINE_KIB=N: N KiB a run; LINE_KINDS="pty,ser2net": only those lines; LINE_RUNS="verify":
# only those runs. --against: each row also with another zizezaz binary (an
# earlier build), run right after this one on the same input, marked "(other)".
# Targets (on the rows not marked *): at least 99.3 % of the maximum at 1020-byte
# telegrams and 98 % at 252 on a pty, 98 % at 1020 through ser2net; zizezaz's CPU under
# 5 % of one core on every line.
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from paced_relay import PacedRelay
from qmx_session import Ser2net, Sim, Tools, run_zizezaz, telegrams, turnarounds

DLE = 0x10
# Bytes each telegram costs beside its text, in the order they cross the line.
HANDSHAKE = {"ENQ": 1, "DLE '0'": 2, "DLE STX": 2, "DLE ETX": 2, "check": 1, "DLE '1'": 2,
             "EOT": 1}
FRAMING = sum(HANDSHAKE.values())
BAUD = 115200
FEATURES = {1020: "13", 252: "03"}  # large blocks ("C_CC" 3) or not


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
    """(share of the maximum, transfer seconds, payload bytes, telegram data size) from
    qmxsim's log."""
    seen = telegrams(log_path)
    start = next(i for i, t in enumerate(seen) if t.code == first_code)
    # The end of the last file, not of a listing behind it (a verify run's search for
    # new files): the sender's telegram before that T_FD is file data or its request.
    def ends_file(i):
        before = [t for t in seen[:i] if t.sender == last_sender or t.code in ("R_FL", "C_FL")]
        return bool(before) and before[-1].code in ("S_FL", "R_FL", "C_FL")
    end = max(i for i, t in enumerate(seen)
              if t.code == "T_FD" and t.sender == last_sender and ends_file(i))
    # A received telegram is logged when it is in, a sent one before it goes: the window
    # holds what lies between the two lines, and the last one when it was received.
    window = seen[start + 1:end + (1 if last_sender == "PC" else 0)]
    data, offset = b"", 0
    if first_code in ("R_FL", "C_FL"):
        data = open(host_path(root, seen[start].name), "rb").read()
    wire = payload = largest = 0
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
            largest = max(largest, len(chunk))
        elif t.complete:
            doubled = t.logged.count(DLE)
        else:
            raise SystemExit(f"cannot count the DLEs of {t.code} ({t.length} bytes)")
        wire += t.length + doubled + FRAMING
    seconds = seen[end].when - seen[start].when
    return wire * 10 / baud / seconds, seconds, payload, largest


class Line:
    """One kind of line to a paced qmxsim serving `root`; `pty` is what ZIZEZAZ_COM1 names."""

    def __init__(self, kind, tools, work, name, root, features):
        switches = ["--pace-byte-by-byte" if kind == "pty, 1 B/read" else "--pace",
                    "--features", features]
        self.sim = Sim(tools, work, name, root, BAUD, *switches, tcp=kind == "raw TCP")
        self.server = Ser2net(work, name, self.sim.pty) if kind == "ser2net" else None
        self.pty = (self.server or self.sim).pty
        self.log = self.sim.log

    def stop(self):
        if self.server:
            self.server.stop()
        self.sim.stop()


class Row:
    def __init__(self, tools, work, kind, what, telegram, total, held):
        self.tools, self.work, self.kind = tools, work, kind
        self.what, self.telegram, self.total, self.held = what, telegram, total, held
        self.tag = f"{what}-{telegram}-{kind.replace(' ', '').replace(',', '').replace('/', '')}"
        self.own = tools.zizezaz

    def run(self, archive_run, source, trace=None, total=None):
        """(wall, cpu, log) of one run; a restore restores the archive in `archive_run`."""
        total = total or self.total
        tag = self.tag + ("-trace" if trace else "") + ("-other" if self.tools.zizezaz != self.own else "")
        run = os.path.join(self.work, "run-" + tag)
        if self.what == "backup":
            root = os.path.join(self.work, "root-" + tag)
            make_files(root, total, 4)
            os.makedirs(run)
            args = ("B", "QMX:", "N", f"B{BAUD}")
        elif self.what == "verify":
            # The control the archive came from, unchanged: every file is fetched whole.
            root = source[total]
            shutil.copytree(archive_run[total], run)
            args = ("B", "V", f"B{BAUD}")
        else:
            root = os.path.join(self.work, "target-" + tag)
            shutil.copytree(archive_run[total], run)
            args = ("B", "R", f"B{BAUD}", "Y", "Z1")
        line = Line(self.kind, self.tools, self.work, tag, root, FEATURES[self.telegram])
        try:
            _, cpu = run_zizezaz(self.tools, line, run, *args, trace=trace)
        finally:
            line.stop()
        if self.what == "restore":
            for name in os.listdir(os.path.join(source[total], "QMX")):
                if open(os.path.join(source[total], "QMX", name), "rb").read() != \
                        open(os.path.join(root, "QMX", name), "rb").read():
                    raise SystemExit(f"restored {name} differs")
            return cpu, line.log, source[total]
        if self.what == "verify":
            protocol = open(os.path.join(run, "B.ERR"), "rb").read()
            if b"Unver\x84nderte Dateien: 4\r" not in protocol:
                raise SystemExit(f"{tag}: not every file compared unchanged")
        return cpu, line.log, root

    def measure(self, archive_run, source):
        cpu, log, root = self.run(archive_run, source)
        first, last = ("C_FL", "PC") if self.what == "restore" else ("R_FL", "QMX")
        share, seconds, payload, largest = line_share(log, root, BAUD, first, last)
        if largest != self.telegram:
            raise SystemExit(f"{self.tag}: telegrams of {largest} bytes, not {self.telegram}")
        trace = os.path.join(self.work, self.tag + ".trace")
        self.run(archive_run, source, trace=trace, total=self.total // 4)
        turns = turnarounds(trace) or [0]
        p99 = turns[min(len(turns) - 1, int(len(turns) * 0.99))]
        line_rate = payload * 10 / BAUD / seconds
        cpu_share = cpu / seconds
        target = 0.993 if self.telegram == 1020 else 0.98
        if self.kind == "ser2net":
            target = 0.98
        ok = cpu_share < 0.05 and (not self.held or share >= target)
        mark = "" if self.held else " *"
        kind = self.kind + (" (other)" if self.tools.zizezaz != self.own else "")
        print(f"{kind:<22} {self.what:<8} {self.telegram:5} {payload / 1024:7.0f} KiB "
              f"{seconds:7.1f} s {share * 100:7.2f} % {line_rate * 100:7.2f} % "
              f"{cpu_share * 100:6.2f} % {cpu / (payload / 1048576):6.2f} s "
              f"{statistics.median(turns):6.0f} {p99:6.0f} us{mark}"
              f"{'' if ok else '  MISSED'}", flush=True)
        return ok


def zmodem(work, total):
    """sz to rz over a paced relay: the share of the line rate."""
    if not shutil.which("sz") or not shutil.which("rz"):
        print(f"{'ZMODEM':<22} (sz/rz not installed: apt-get install lrzsz)")
        return
    source = os.path.join(work, "zmodem.bin")
    with open(source, "wb") as out:
        out.write(random.Random(12).randbytes(total))
    target = os.path.join(work, "zmodem-in")
    os.makedirs(target)
    relay = PacedRelay(BAUD)
    try:
        receiver = subprocess.Popen(["rz", "-b", "-y"], cwd=target, stdin=relay.slave(1),
                                    stdout=relay.slave(1), stderr=subprocess.DEVNULL)
        start = time.monotonic()
        sender = subprocess.Popen(["sz", "-b", source], stdin=relay.slave(0),
                                  stdout=relay.slave(0), stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(sender.pid, 0)
        # sz ends once rz has acknowledged the end of the session; rz itself lingers
        # for the sender's last word.
        seconds = time.monotonic() - start
        try:
            receiver.wait(timeout=2)
        except subprocess.TimeoutExpired:
            receiver.terminate()
            receiver.wait()
    finally:
        relay.close()
    got = open(os.path.join(target, "zmodem.bin"), "rb").read()
    if os.waitstatus_to_exitcode(status) != 0 or got != open(source, "rb").read():
        raise SystemExit("ZMODEM transfer failed")
    print(f"{'ZMODEM sz/rz':<22} {'send':<8} {'':5} {total / 1024:7.0f} KiB {seconds:7.1f} s "
          f"{'':9} {total * 10 / BAUD / seconds * 100:7.2f} % "
          f"{(usage.ru_utime + usage.ru_stime) / seconds * 100:6.2f} %  (sz's own CPU)")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    quick = "--quick" in sys.argv
    tools = Tools(build)
    other = sys.argv[sys.argv.index("--against") + 1] if "--against" in sys.argv else None
    total = int(os.environ.get("LINE_KIB", 200 if quick else 2048)) * 1024
    work = tempfile.mkdtemp()
    ok = True
    try:
        # One archive to restore from for each size: backed up unpaced.
        archive_run, source = {}, {}
        for size in (total, total // 4):
            source[size] = os.path.join(work, f"source-{size}")
            make_files(source[size], size, 4)
            archive_run[size] = os.path.join(work, f"archive-{size}")
            os.makedirs(archive_run[size])
            sim = Sim(tools, work, f"source-{size}", source[size], BAUD)
            try:
                run_zizezaz(tools, sim, archive_run[size], "B", "QMX:", "N", f"B{BAUD}")
            finally:
                sim.stop()
        print(f"{'line':<22} {'run':<8} {'tgram':>5} {'payload':>11} {'transfer':>9} "
              f"{'of max':>9} {'of line':>9} {'CPU':>8} {'CPU/MiB':>8} {'turnaround':>16}")
        kinds = ("pty", "pty, 1 B/read", "ser2net", "raw TCP")
        chosen = os.environ.get("LINE_KINDS")
        for kind in [k for k in kinds if not chosen or k in chosen.split(",")]:
            runs = os.environ.get("LINE_RUNS", "backup,restore,verify").split(",")
            for what in [w for w in ("backup", "restore", "verify") if w in runs]:
                for telegram in (1020, 252):
                    # The throughput targets hold on a pty and through ser2net at 1020.
                    held = kind == "pty" or (kind == "ser2net" and telegram == 1020)
                    row = Row(tools, work, kind, what, telegram, total, held)
                    ok &= row.measure(archive_run, source)
                    if other:
                        tools.zizezaz = other
                        row.measure(archive_run, source)
                        tools.zizezaz = row.own
        zmodem(work, total)
    finally:
        shutil.rmtree(work)
    print("targets: 99.3 % of the maximum at 1020-byte telegrams, 98 % at 252 (pty) and 98 % "
          "through ser2net at 1020; CPU under 5 % on every line (* CPU only)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
