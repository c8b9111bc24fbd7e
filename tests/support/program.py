"""One running program whose standard error is collected line by line, so that a
test can wait on the lines it notes ("time: read 4 files in 35 ms")."""
import signal
import subprocess
import threading
import time


class Program:
    """`argv` is the program's path or a whole argument vector."""

    def __init__(self, argv, env, cwd="/"):
        self.lines = []
        self._changed = threading.Condition()
        self._ended = False
        argv = [argv] if isinstance(argv, str) else list(argv)
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._reader = threading.Thread(target=self._pump, daemon=True)
        self._reader.start()

    def _pump(self):
        for raw in self.proc.stderr:
            with self._changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._changed.notify_all()
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    def has_line(self, prefix):
        with self._changed:
            return any(l.startswith(prefix) for l in self.lines)

    def wait_line(self, prefix, timeout=30.0):
        """The first line starting with `prefix`, as soon as there is one; fails after
        `timeout` seconds (or when the program ended without it) with its last lines."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for line in self.lines:
                    if line.startswith(prefix):
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or self._ended:
                    raise AssertionError(f"no line starting {prefix!r}; got:\n" + "\n".join(self.lines[-40:]))
                self._changed.wait(left)

    def stop(self, sig=signal.SIGKILL):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait(timeout=30)
        self._reader.join(timeout=5)
        self.proc.stderr.close()
