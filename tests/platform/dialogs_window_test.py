"""The ready-to-install dialog on a real X display: Escape and the window manager's
close both answer "Later" (the dismiss button), Return takes the default button.
The dialog is shown by the tests_platform program; this script answers it."""
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import watch  # noqa: E402
from xdisplay import start_private_display, stop_private_display  # noqa: E402
from xinput import has_focus  # noqa: E402

BUILD = os.environ.get("ZAVRIN_BUILD_DIR", "")
TESTS_PLATFORM = os.path.join(BUILD, "tests", "tests_platform")


def find_window(env, title, timeout=30.0):
    """A viewable top-level window whose name matches (found through the window
    tree: xdotool does not match every kind of name property)."""
    if shutil.which("xwininfo") is None:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                               env=env, capture_output=True, text=True, timeout=timeout)
        return found.stdout.split()[-1]
    pattern = re.compile(title)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
        for line in tree.splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) "(.*)":', line)
            if m and pattern.search(m.group(2)):
                state = subprocess.run(["xwininfo", "-id", m.group(1)], env=env, capture_output=True, text=True).stdout
                if "IsViewable" in state:
                    return m.group(1)
        time.sleep(0.1)
    raise AssertionError(f"no window named {title!r}")


class DialogWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(TESTS_PLATFORM):
            raise unittest.SkipTest("tests_platform is not built")
        if subprocess.call(["which", "zenity"], stdout=subprocess.DEVNULL) != 0:
            raise unittest.SkipTest("zenity is not installed")
        cls.display, cls.owned = start_private_display("1280x1024x24")

    @classmethod
    def tearDownClass(cls):
        stop_private_display(cls.owned)

    def answer(self, keys, expect, without_zenity=False):
        env = dict(os.environ, DISPLAY=self.display, ZAVRIN_DIALOG_EXPECT=str(expect),
                   ASAN_OPTIONS="detect_leaks=0", HOME=os.environ.get("HOME", "/tmp"))
        title = "^Zavrin$"
        if without_zenity and shutil.which("xwininfo") is None:
            self.skipTest("finding the message box needs xwininfo (x11-utils)")
        if without_zenity:
            # No zenity on the path: the window library's own message box stands in.
            env["PATH"] = "/nonexistent"
            title = "is ready to install"
        tool_env = dict(env, PATH=os.environ.get("PATH", "/usr/bin:/bin"))
        shown = subprocess.Popen([TESTS_PLATFORM, "--gtest_filter=DialogWindow.*"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        wid = find_window(tool_env, title)
        # A key sent before the dialog has the focus is lost on a loaded machine:
        # send it again while the dialog is still up.
        out = None
        for _ in range(10):
            try:
                subprocess.run(["xdotool", "windowactivate", "--sync", wid], env=tool_env, timeout=10)
            except subprocess.TimeoutExpired:
                pass  # the dialog may be closing already
            watch(lambda: shown.poll() is not None or has_focus(tool_env, wid), timeout=5)
            if shown.poll() is not None:
                out, _ = shown.communicate()
                break
            subprocess.run(["xdotool", "key", "--clearmodifiers", keys], env=tool_env, timeout=10)
            try:
                out, _ = shown.communicate(timeout=3)
                break
            except subprocess.TimeoutExpired:
                continue
        if out is None:
            shown.kill()
            out, _ = shown.communicate()
        self.assertEqual(shown.returncode, 0, out.decode(errors="replace"))
        self.assertIn(b"[  PASSED  ] 1 test", out)

    def test_escape_means_later(self):
        self.answer("Escape", 1)

    def test_closing_the_dialog_means_later(self):
        self.answer("alt+F4", 1)

    def test_return_takes_restart_now(self):
        self.answer("Return", 0)

    def test_without_zenity_escape_means_later(self):
        self.answer("Escape", 1, without_zenity=True)

    def test_without_zenity_closing_means_later(self):
        self.answer("alt+F4", 1, without_zenity=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
