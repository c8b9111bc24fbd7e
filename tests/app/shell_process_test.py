"""The real program under X: two copies and the hand-over, closing the window, an
unclean end found by the next start, and an idle loop that sleeps.

Each case runs the zavrin binary with its own app-data, runtime and home folders, on
the X display the test run provides (or on one of its own when there is none)."""
import json
import os
import queue
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave

BIN = os.environ.get("ZAVRIN_BIN", "")


def start_private_display():
    """An Xvfb and openbox of our own, when the test run gave us no display."""
    for n in range(140, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            break
    disp = f":{n}"
    x = subprocess.Popen(["Xvfb", disp, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=disp)
    for _ in range(100):
        if subprocess.call(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
            break
        time.sleep(0.05)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    return disp, [wm, x]


def write_wav(path, seconds=0.2):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(struct.pack("<h", 0) * int(8000 * seconds))


class Copy:
    """One running zavrin process whose standard error is collected line by line."""

    def __init__(self, env, args=(), cwd=None):
        self.lines = []
        self.q = queue.Queue()
        self.proc = subprocess.Popen([BIN, *args], env=env, cwd=cwd or "/", stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.t = threading.Thread(target=self._pump, daemon=True)
        self.t.start()

    def _pump(self):
        for raw in self.proc.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            self.q.put(line)

    def wait_line(self, prefix, timeout=15.0):
        deadline = time.monotonic() + timeout
        for line in list(self.lines):
            if line.startswith(prefix):
                return line
        while time.monotonic() < deadline:
            try:
                line = self.q.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line.startswith(prefix):
                return line
        raise AssertionError(f"no line starting {prefix!r}; got:\n" + "\n".join(self.lines[-40:]))

    def has_line(self, prefix):
        return any(l.startswith(prefix) for l in self.lines)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.t.join(timeout=5)
        self.proc.stderr.close()


class ShellProcess(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("ZAVRIN_BIN is not built")
        cls.owned = []
        cls.display = os.environ.get("DISPLAY")
        if not cls.display:
            cls.display, cls.owned = start_private_display()

    @classmethod
    def tearDownClass(cls):
        for p in cls.owned:
            p.terminate()
            p.wait()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zavrin-shell-")
        self.appdata = os.path.join(self.tmp, "appdata")
        self.runtime = os.path.join(self.tmp, "run")
        self.home = os.path.join(self.tmp, "home")
        for d in (self.appdata, self.runtime, self.home):
            os.makedirs(d, mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.display, APPDATA=self.appdata, XDG_RUNTIME_DIR=self.runtime,
                        HOME=self.home, ZAVRIN_UPDATE_TEST_FEED="http://127.0.0.1:9/",
                        ASAN_OPTIONS="detect_leaks=0")
        self.copies = []

    def tearDown(self):
        for c in self.copies:
            c.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, args=(), cwd=None):
        c = Copy(self.env, args, cwd)
        self.copies.append(c)
        return c

    def remember_me(self, name="Ann"):
        os.makedirs(os.path.join(self.appdata, "Zavrin"), exist_ok=True)
        with open(os.path.join(self.appdata, "Zavrin", "state.json"), "w") as f:
            json.dump({"me": name}, f)

    def wait_ready(self, copy):
        """The window is up (and the copy listens for a second start)."""
        wid = self.window_of(copy)
        time.sleep(0.2)
        return wid

    def window_of(self, copy):
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(copy.proc.pid)],
                             env=self.env, capture_output=True, text=True, timeout=10)
        ids = out.stdout.split()
        self.assertTrue(ids, "no window for the running copy")
        return ids[-1]

    def press_enter(self, copy):
        wid = self.window_of(copy)
        subprocess.run(["xdotool", "windowactivate", "--sync", wid], env=self.env, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], env=self.env, timeout=10)
        # Confirming the name writes it as the newest past artist: the drop zone is up.
        path = os.path.join(self.appdata, "Zavrin", "state.json")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                with open(path) as f:
                    if "Ann" in json.load(f).get("past", {}).get("artists", []):
                        return wid
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        self.fail("the name was not confirmed")

    def screenshot(self, wid):
        out = subprocess.run(["import", "-window", wid, "rgb:-"], env=self.env, capture_output=True, timeout=20)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def test_second_start_hands_existing_paths_to_the_running_copy(self):
        self.remember_me()
        first = self.start()
        self.wait_ready(first)
        wid = self.press_enter(first)
        album = os.path.join(self.tmp, "work", "album")
        os.makedirs(album)
        write_wav(os.path.join(album, "01 One.wav"))
        write_wav(os.path.join(album, "02 Two.wav"))
        os.makedirs(os.path.join(self.tmp, "work", "rel"))
        write_wav(os.path.join(self.tmp, "work", "rel", "03 Three.wav"))
        t0 = time.monotonic()
        # The relative path counts from the second start's folder, not the first's ("/").
        second = subprocess.run([BIN, album, os.path.join(self.tmp, "missing.wav"), "rel/03 Three.wav"],
                                env=self.env, cwd=os.path.join(self.tmp, "work"), capture_output=True, timeout=10)
        took = time.monotonic() - t0
        self.assertEqual(second.returncode, 0, second.stderr.decode())
        self.assertLess(took, 1.0)
        self.assertIn("second launch: handed 3 argument(s) to the running copy", second.stderr.decode())
        read = first.wait_line("time: read ")
        self.assertRegex(read, r"^time: read 3 files in \d+ ms$")
        # 500 ms after the read the checking step gives way to the release.
        checking = self.screenshot(wid)
        time.sleep(0.9)
        shown = self.screenshot(wid)
        self.assertNotEqual(checking, shown, "the release never replaced the checking step")
        self.assertIsNone(first.proc.poll())

    def test_without_a_running_copy_a_start_becomes_the_running_copy(self):
        album = os.path.join(self.tmp, "album")
        os.makedirs(album)
        write_wav(os.path.join(album, "a.wav"))
        first = self.start([album])
        self.wait_ready(first)
        time.sleep(0.8)
        self.assertIsNone(first.proc.poll())
        self.assertFalse(first.has_line("time: read"), "a first copy opened its own paths")
        # It listens as the running copy: a later start hands over to it at once.
        second = subprocess.run([BIN], env=self.env, capture_output=True, timeout=10)
        self.assertEqual(second.returncode, 0)
        self.assertIn("second launch: handed 0 argument(s)", second.stderr.decode())

    def test_closing_the_window_exits_zero_and_keeps_the_placement(self):
        first = self.start()
        self.wait_ready(first)
        wid = self.window_of(first)
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                             capture_output=True, text=True).stdout
        width = int(dict(l.split("=") for l in geo.split())["WIDTH"])
        # The drawn close button at the top right.
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(width - 20), "20"], env=self.env)
        time.sleep(0.2)
        subprocess.run(["xdotool", "click", "1"], env=self.env)
        try:
            code = first.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            # Without the drawn button, the window manager's close request.
            subprocess.run(["xdotool", "windowactivate", "--sync", wid, "key", "alt+F4"], env=self.env)
            code = first.proc.wait(timeout=10)
        self.assertEqual(code, 0)
        with open(os.path.join(self.appdata, "Zavrin", "window.json")) as f:
            text = f.read()
        data = json.loads(text)
        self.assertEqual(list(data.keys()), ["height", "maximized", "width", "x", "y"])
        self.assertEqual((data["width"], data["height"], data["maximized"]), (1280, 800, False))
        self.assertTrue(all(isinstance(data[k], int) for k in ("x", "y", "width", "height")))
        self.assertNotIn(" ", text)
        self.assertFalse(os.path.exists(os.path.join(self.appdata, "Zavrin", "Diagnostics", "running.json")))

    def test_a_killed_run_is_reported_unclean_at_the_next_start(self):
        first = self.start()
        self.wait_ready(first)
        os.kill(first.proc.pid, signal.SIGKILL)
        first.proc.wait()
        again = self.start()
        self.wait_ready(again)
        with open(os.path.join(self.appdata, "Zavrin", "Diagnostics", "pending.json")) as f:
            self.assertEqual(json.load(f)["kind"], "unclean")

    def test_an_idle_loop_sleeps(self):
        self.remember_me()
        first = self.start()
        self.wait_ready(first)
        self.press_enter(first)  # the drop zone: nothing focused, nothing scheduled
        time.sleep(1.0)

        def switches():
            with open(f"/proc/{first.proc.pid}/task/{first.proc.pid}/status") as f:
                fields = dict(l.split(":", 1) for l in f if ":" in l)
            return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])

        before = switches()
        time.sleep(3.0)
        woke = switches() - before
        # A loop that polled, or redrew on a timer, would switch hundreds of times.
        self.assertLessEqual(woke, 10, f"the UI thread woke {woke} times in 3 s of idling")


if __name__ == "__main__":
    unittest.main(verbosity=2)
