# Runs zizezaz against a qmxsim on a pseudo-terminal, for the line benchmarks (imported,
# not run): a qmxsim per run, zizezaz as a child process whose CPU time comes from its
# own rusage, and the telegrams of qmxsim's log with their times.
import datetime
import os
import re
import socket
import subprocess
import time


class Tools:
    def __init__(self, build):
        self.zizezaz = os.path.join(build, "zizezaz")
        self.qmxsim = os.path.join(build, "sim", "qmxsim")
        for path in (self.zizezaz, self.qmxsim):
            if not os.access(path, os.X_OK):
                raise SystemExit(f"no {path}; build first")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Sim:
    """qmxsim serving `root` on a pty in `work` (or, with `tcp`, as a raw TCP serial
    server on the loopback), with its log. `line` is what ZIZEZAZ_COM1 names."""

    def __init__(self, tools, work, name, root, baud, *switches, tcp=False):
        self.pty = os.path.join(work, name + ".pty")
        where = ["--pty", self.pty]
        if tcp:
            port = free_port()
            where = ["--listen", f"127.0.0.1:{port}"]
            self.pty = f"tcp://127.0.0.1:{port}"
        self.log = os.path.join(work, name + ".log")
        ready = os.path.join(work, name + ".out")
        os.makedirs(root, exist_ok=True)
        for stale in (self.log, ready):
            if os.path.exists(stale):
                os.unlink(stale)
        with open(ready, "w") as out:
            self.process = subprocess.Popen(
                [tools.qmxsim, "--root", root, *where, "--baud", str(baud),
                 "--log", self.log, *switches], stdout=out, stderr=subprocess.STDOUT)
        for _ in range(400):
            with open(ready) as text:
                if text.read().startswith("ready"):
                    return
            time.sleep(0.05)
        self.stop()
        raise SystemExit(f"qmxsim did not get ready: {open(ready).read()}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()


def run_zizezaz(tools, sim, cwd, *args):
    """Runs zizezaz to its end; returns (wall seconds, CPU seconds user + system)."""
    env = dict(os.environ, ZIZEZAZ_COM1=sim.pty)
    start = time.monotonic()
    with open(os.path.join(cwd, "zizezaz.out"), "wb") as out:
        child = subprocess.Popen([tools.zizezaz, *args], cwd=cwd, env=env,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise SystemExit(f"zizezaz {' '.join(args)} ended with {code}: "
                         f"{open(os.path.join(cwd, 'zizezaz.out'), 'rb').read()[-400:]!r}")
    return wall, usage.ru_utime + usage.ru_stime


LINE = re.compile(r"^(\S+ \S+) (PC|QMX) +(\S+) (\d+) bytes?(.*)$")


class Telegram:
    def __init__(self, when, sender, code, length, rest):
        self.when = when
        self.sender = sender
        self.code = code
        self.length = length
        hex_part = rest.split('"')[0]
        self.logged = [int(b, 16) for b in re.findall(r"\b[0-9A-F]{2}\b", hex_part)]
        self.complete = "..." not in rest
        self.name = (re.findall(r'"([^"]*)"', rest) or [""])[0]


def telegrams(log_path):
    out = []
    with open(log_path, encoding="latin-1") as log:
        for line in log:
            match = LINE.match(line.rstrip("\n"))
            if not match:
                continue
            when = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S.%f").timestamp()
            out.append(Telegram(when, match.group(2), match.group(3), int(match.group(4)),
                                match.group(5)))
    return out
