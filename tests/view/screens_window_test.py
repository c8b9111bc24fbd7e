"""The name prompt and the drop zone in the real window under X, pixel for pixel
against the same screens rendered offscreen by the view and renderer code.

A fresh start (no state.json) shows the empty name prompt with the caret; typing a
name fills the field; Enter moves on to the drop zone. Each window screenshot must
equal the offscreen reference of that state (for the prompt, in one of the caret's
two blink phases). With ZAVRIN_SCREENSHOT_DIR set, the screenshots are kept there."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import watch  # noqa: E402
from xdisplay import start_private_display, stop_private_display  # noqa: E402
from xinput import wait_focused  # noqa: E402

BIN = os.environ.get("ZAVRIN_BIN", "")
BUILD = os.environ.get("ZAVRIN_BUILD_DIR", "")
WIDTH, HEIGHT = 1280, 800


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6\n{w} {h}\n255\n" then RGB bytes.
    parts = data.split(b"\n", 3)
    w, h = (int(v) for v in parts[1].split())
    return w, h, parts[3]


def diff_count(a, b):
    if a == b:
        return 0
    n = 0
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            n += 1
    return n + abs(len(a) - len(b)) // 3


class ScreensWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise AssertionError("ZAVRIN_BIN is not built")
        tests_view = os.path.join(BUILD, "tests", "tests_view")
        if not os.path.exists(tests_view):
            raise AssertionError("tests_view is not built: no offscreen references")
        # A display of its own: screenshots must not catch another test's windows.
        cls.display, cls.owned = start_private_display()
        cls.tmp = tempfile.mkdtemp(prefix="zavrin-screens-")
        cls.refs = os.path.join(cls.tmp, "refs")
        os.makedirs(cls.refs)
        out = subprocess.run([tests_view, "--gtest_filter=ScreensRender.WindowReferenceFrames"],
                             env=dict(os.environ, ZAVRIN_SCREENSHOT_DIR=cls.refs,
                                      ASAN_OPTIONS="detect_leaks=0"),
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise AssertionError("the offscreen references failed:\n" + out.stdout[-3000:])

    @classmethod
    def tearDownClass(cls):
        stop_private_display(cls.owned)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.extra = []
        self.proc = None
        self.work = tempfile.mkdtemp(prefix="zavrin-screens-run-")
        self.appdata = os.path.join(self.work, "appdata")
        runtime = os.path.join(self.work, "run")
        home = os.path.join(self.work, "home")
        for d in (self.appdata, runtime, home):
            os.makedirs(d, mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.display, APPDATA=self.appdata, XDG_RUNTIME_DIR=runtime,
                        HOME=home, ZAVRIN_UPDATE_TEST_FEED="http://127.0.0.1:9/", ASAN_OPTIONS="detect_leaks=0")

    def launch(self):
        self.proc = subprocess.Popen([BIN], env=self.env, cwd="/", stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        stop_private_display(self.extra)
        shutil.rmtree(self.work, ignore_errors=True)

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=15)

    def window(self):
        out = self.xdo("search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid))
        ids = out.stdout.split()
        self.assertTrue(ids, "no window for the program")
        return ids[-1]

    def settle(self, wid):
        """Focus the window and park the pointer outside it, so nothing is hovered."""
        self.xdo("windowactivate", "--sync", wid)
        wait_focused(self.env, wid)
        geo = self.xdo("getwindowgeometry", "--shell", wid).stdout
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        x, y = int(vals.get("X", 0)), int(vals.get("Y", 0))
        px = x - 5 if x >= 5 else x + int(vals.get("WIDTH", WIDTH)) + 5
        py = y - 5 if y >= 5 else y + int(vals.get("HEIGHT", HEIGHT)) + 5
        self.xdo("mousemove", str(px), str(py))

    def shot(self, wid):
        out = subprocess.run(["import", "-window", wid, "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=20)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def keep(self, name, rgb, size):
        dest = os.environ.get("ZAVRIN_SCREENSHOT_DIR")
        if dest:
            os.makedirs(dest, exist_ok=True)
            path = os.path.join(dest, name + ".ppm")
            with open(path, "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % size + rgb)

    def expect_screen(self, wid, name, refs, timeout=10.0):
        """The window shows one of the references (either phase of a blinking caret)
        once what it was asked to show has come; fails after `timeout` seconds."""
        wanted = []
        size = None
        for ref in refs:
            w, h, rgb = read_ppm(os.path.join(self.refs, ref + ".ppm"))
            size = (w, h)
            wanted.append(rgb)
        deadline = time.monotonic() + timeout
        best = None
        while True:
            rgb = self.shot(wid)
            if len(rgb) == size[0] * size[1] * 3:
                counts = [diff_count(rgb, want) for want in wanted]
                if min(counts) == 0:
                    self.keep(name, rgb, size)
                    return
                best = min(counts) if best is None else min(best, min(counts))
            if time.monotonic() > deadline:
                break
            time.sleep(0.05)
        self.keep(name, rgb, size)
        self.assertEqual(len(rgb), size[0] * size[1] * 3, f"the window is not {size[0]} × {size[1]} pixels")
        self.fail(f"{name}: the window differs from its offscreen reference in {best} pixels")

    def test_first_then_empty_screen_match_the_offscreen_frames(self):
        self.launch()
        wid = self.window()
        self.settle(wid)
        self.expect_screen(wid, "window_first_start",
                           ["window_first_start_caret_on", "window_first_start_caret_off"])

        self.xdo("type", "--delay", "30", "Mira Lune")
        self.settle(wid)
        self.expect_screen(wid, "window_first_typed",
                           ["window_first_typed_caret_on", "window_first_typed_caret_off"])

        self.xdo("key", "--clearmodifiers", "Return")
        state = os.path.join(self.appdata, "Zavrin", "state.json")
        watch(lambda: os.path.exists(state), timeout=5)
        self.assertTrue(os.path.exists(state), "the name was not confirmed")
        self.settle(wid)
        self.expect_screen(wid, "window_empty", ["window_empty"])

        # The pointer over the drop target lights it; leaving it puts every pixel back.
        geo = self.xdo("getwindowgeometry", "--shell", wid).stdout
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        self.xdo("mousemove", str(int(vals["X"]) + 640), str(int(vals["Y"]) + 242 + 200))
        self.expect_screen(wid, "window_empty_hover", ["window_empty_hover"])
        self.settle(wid)
        self.expect_screen(wid, "window_empty_after_hover", ["window_empty"])
        self.assertIsNone(self.proc.poll(), "the program ended")

    def test_at_144_dpi_the_window_matches_the_frame_at_scale_one_and_a_half(self):
        # A display of its own: the resource would reach every other window test.
        disp, owned = start_private_display("2560x1600x24")
        self.extra = owned
        self.env["DISPLAY"] = disp
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 144\n", text=True, env=self.env, timeout=10, check=True)
        self.launch()
        wid = self.window()
        self.settle(wid)
        self.expect_screen(wid, "window_first_start_15",
                           ["window_first_start_15_caret_on", "window_first_start_15_caret_off"])


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
