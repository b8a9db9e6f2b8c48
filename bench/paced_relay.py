# A null-modem line between two pseudo-terminals that runs at the speed of a real one,
# both ways: every byte takes 10 bit times to cross, back to back behind the one before
# it, and is handed on once it has crossed (imported by the line benchmarks, not run).
# For the transfers a user would pick for a plain serial link (ZMODEM), on the same
# terms as zizezaz against a paced qmxsim.
import os
import pty
import select
import threading
import time
import tty


class PacedRelay:
    def __init__(self, baud):
        self.byte_time = 10.0 / baud
        self.ends = []
        for _ in range(2):
            master, slave = pty.openpty()
            tty.setraw(master)
            tty.setraw(slave)
            self.ends.append((master, slave))
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def slave(self, index):
        return self.ends[index][1]

    def _run(self):
        masters = [self.ends[0][0], self.ends[1][0]]
        # Per direction: bytes that crossed at their time, and when the line is free.
        pending = [[], []]
        free_at = [0.0, 0.0]
        while not self.stopping:
            now = time.monotonic()
            due = [p[0][0] for p in pending if p]
            timeout = max(0.0, min(due) - now) if due else 0.05
            readable, _, _ = select.select(masters, [], [], timeout)
            now = time.monotonic()
            for side, master in enumerate(masters):
                if master in readable:
                    try:
                        data = os.read(master, 4096)
                    except OSError:
                        data = b""
                    for byte in data:
                        free_at[side] = max(now, free_at[side]) + self.byte_time
                        pending[side].append((free_at[side], byte))
            for side in (0, 1):
                ready = 0
                while ready < len(pending[side]) and pending[side][ready][0] <= now:
                    ready += 1
                if ready:
                    out = bytes(b for _, b in pending[side][:ready])
                    del pending[side][:ready]
                    try:
                        os.write(masters[1 - side], out)
                    except OSError:
                        pass

    def close(self):
        self.stopping = True
        self.thread.join()
        for master, slave in self.ends:
            os.close(master)
            os.close(slave)
