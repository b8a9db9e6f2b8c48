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


class Ser2net:
    """A real ser2net serving `device` (a paced qmxsim's pty) as an RFC 2217 server on the
    loopback, without its character delay and with nodelay, as a shop would set it up.
    `line` is what ZIZEZAZ_COM1 names."""

    def __init__(self, work, name, device):
        for _ in range(3):
            port = free_port()
            config = os.path.join(work, name + ".ser2net.yaml")
            with open(config, "w") as out:
                out.write("%YAML 1.1\n---\nconnection: &line\n"
                          f"  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,{port}\n"
                          f"  connector: serialdev(nouucplock),{device},9600n81,local\n"
                          "  options:\n    chardelay: false\n    mdns: false\n")
            self.process = subprocess.Popen(["ser2net", "-n", "-d", "-c", config],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                    self.pty = f"rfc2217://127.0.0.1:{port}"
                    time.sleep(0.2)  # ser2net closes the probe's connection
                    return
                except OSError:
                    if self.process.poll() is not None:
                        break
                    time.sleep(0.05)
            self.stop()
        raise SystemExit("ser2net did not listen")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def run_zizezaz(tools, sim, cwd, *args, trace=None):
    """Runs zizezaz to its end; returns (wall seconds, CPU seconds user + system). `sim`
    is anything with a `pty` that ZIZEZAZ_COM1 may name; `trace`: a wire trace file."""
    env = dict(os.environ, ZIZEZAZ_COM1=sim.pty)
    if trace:
        env["ZIZEZAZ_TRACE"] = trace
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


TRACE_LINE = re.compile(r"^ +(\d+\.\d+) (PC|QMX) +((?:[0-9A-F]{2} )*[0-9A-F]{2}) ")


def turnarounds(trace_path):
    """The PC's turnarounds in a wire trace between the first file request and the last
    file end, in microseconds: from a one-byte answer of the control (ENQ, EOT: the bytes
    the PC answers at once) to the PC's next bytes."""
    lines = open(trace_path, encoding="latin-1").read().splitlines()
    starts = [i for i, line in enumerate(lines)
              if "telegram R_FL" in line or "telegram C_FL" in line]
    ends = [i for i, line in enumerate(lines) if "telegram T_FD" in line]
    if not starts or not ends:
        return []
    out, last = [], None
    for line in lines[starts[0]:ends[-1]]:
        match = TRACE_LINE.match(line)
        if not match:
            continue
        when, side, count = float(match.group(1)), match.group(2), len(match.group(3).split())
        if side == "QMX":
            last = when if count == 1 else None
        elif last is not None:
            out.append((when - last) * 1e6)
            last = None
    return sorted(out)
