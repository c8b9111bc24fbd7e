"""One running program whose standard error is collected line by line, so that a
test can wait on the lines it notes ("time: read 4 files in 35 ms"), and what the
process tests share around it: a private user to run it as, its window, stopping."""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from waits import wait_for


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


def private_user(prefix, display):
    """A fresh folder holding a user's own config, runtime and home folders (0700 each),
    and the environment that points a started copy at them, with updates sent nowhere."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    dirs = {name: os.path.join(tmp, name) for name in ("appdata", "run", "home")}
    for d in dirs.values():
        os.makedirs(d, mode=0o700)
    env = dict(os.environ, DISPLAY=display, APPDATA=dirs["appdata"], XDG_RUNTIME_DIR=dirs["run"],
               HOME=dirs["home"], ZAVRIN_UPDATE_TEST_FEED="http://127.0.0.1:9/", ASAN_OPTIONS="detect_leaks=0")
    return tmp, dirs, env


def window_of(program, env, timeout=30.0):
    """The id of the window the running `program` has mapped; fails when it ends first.
    Polled rather than "search --sync": a sanitized build on a loaded machine can take
    seconds to map it."""
    def find():
        if program.proc.poll() is not None:
            raise AssertionError("the program ended (%s) instead of opening its window:\n%s"
                                 % (program.proc.returncode, "\n".join(program.lines[-20:])))
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.proc.pid)],
                              env=env, capture_output=True, text=True, timeout=10).stdout.split()
    return wait_for("the window", find, timeout)[-1]


def test_failed(test):
    """Whether the unittest test now ending has failed or erred (for tearDown, which
    then shows what the program said)."""
    result = test._outcome.result
    return any(err for _, err in getattr(result, "failures", []) + getattr(result, "errors", []))


def stop_all(programs, failed):
    """Stops every program; after a failure, shows each one's last lines first."""
    for p in programs:
        p.stop()
        if failed:
            sys.stderr.write("--- the program's last lines:\n" + "\n".join(p.lines[-40:]) + "\n")


def stub_calls(stubs, name):
    """The lines a stub tool (zenity, xdg-open) in folder `stubs` wrote for its calls."""
    try:
        with open(os.path.join(stubs, name + ".calls"), encoding="utf-8") as f:
            return f.read().splitlines()
    except OSError:
        return []
