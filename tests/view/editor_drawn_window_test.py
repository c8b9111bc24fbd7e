"""The release editor in the real window under X: a folder of 20 songs with a cover
is handed to the running program, the editor shows its header with the cover, the
track rows and the save panel; a click on a row opens the track card beside the
list, a click on the header block the release card with the large cover. Once at
96 dpi and once at 144 dpi (the window then draws at scale 1.5). With
ZAVRIN_SCREENSHOT_DIR set, the screenshots are kept there."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import still, wait_for, watch  # noqa: E402
from xdisplay import start_private_display, stop_private_display  # noqa: E402
from xinput import point_into, wait_focused  # noqa: E402

BIN = os.environ.get("ZAVRIN_BIN", "")
TRACK1 = (0xD7, 0x53, 0x29)
PANEL = (0x1E, 0x1E, 0x1E)
PANEL_HOT = (0x23, 0x23, 0x23)
CONTROL = (0x27, 0x27, 0x27)
TOAST_END = (1261, 108)  # inside the round right end of the toast, right of its Undo button


def make_album(folder):
    """20 short FLAC songs tagged as one release; the first carries a 3000-px cover."""
    cover = os.path.join(folder, "..", "cover.jpg")
    subprocess.run(["convert", "-size", "3000x3000", "gradient:#3a1c71-#ffaf7b", "-quality", "90", cover],
                   check=True, timeout=120)
    for i in range(1, 21):
        title = {5: "Wild Night (Explicit)"}.get(i, "Track %d" % i)
        path = os.path.join(folder, "%02d %s.flac" % (i, title))
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t",
                        str(2 + i), "-c:a", "flac", "-metadata", "title=" + title, "-metadata", "artist=Mira Lune",
                        "-metadata", "album=Night Transit", "-metadata", "date=2024", "-metadata",
                        "genre=Electronic", "-metadata", "tracknumber=%d" % i, path], check=True, timeout=60)
        if i == 1:
            subprocess.run(["metaflac", "--import-picture-from=" + cover, path], check=True, timeout=60)


class EditorWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise AssertionError("ZAVRIN_BIN is not built")
        cls.tmp = tempfile.mkdtemp(prefix="zavrin-editor-")
        cls.album = os.path.join(cls.tmp, "album")
        os.makedirs(cls.album)
        make_album(cls.album)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.proc = None
        self.owned = []
        self.work = tempfile.mkdtemp(prefix="zavrin-editor-run-")
        for d in ("appdata", "run", "home"):
            os.makedirs(os.path.join(self.work, d), mode=0o700)

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        stop_private_display(self.owned)
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, dpi):
        disp, self.owned = start_private_display("2560x1600x24")
        self.env = dict(os.environ, DISPLAY=disp, APPDATA=os.path.join(self.work, "appdata"),
                        XDG_RUNTIME_DIR=os.path.join(self.work, "run"), HOME=os.path.join(self.work, "home"),
                        ZAVRIN_UPDATE_TEST_FEED="http://127.0.0.1:9/", ASAN_OPTIONS="detect_leaks=0")
        if dpi != 96:
            subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, env=self.env, timeout=10,
                           check=True)
        self.proc = subprocess.Popen([BIN], env=self.env, cwd="/", stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out = self.xdo("search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid))
        ids = out.stdout.split()
        self.assertTrue(ids, "no window for the program")
        self.wid = ids[-1]
        self.xdo("windowactivate", "--sync", self.wid)
        wait_focused(self.env, self.wid)
        # Past the name prompt, then the folder handed over by a second start.
        self.xdo("type", "--delay", "30", "Mira Lune")
        self.xdo("key", "--clearmodifiers", "Return")
        wait_for("the name in state.json", lambda: self.remembered_name() == "Mira Lune", timeout=10)
        second = subprocess.run([BIN, self.album], env=self.env, capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr.decode()[-2000:])

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=15)

    def geometry(self):
        geo = self.xdo("getwindowgeometry", "--shell", self.wid).stdout
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def remembered_name(self):
        try:
            with open(os.path.join(self.work, "appdata", "Zavrin", "state.json"), encoding="utf-8") as f:
                return json.load(f).get("me")
        except (OSError, ValueError):
            return None

    def park(self):
        """The pointer off the window, and the window once the card's entry and any
        hover have settled."""
        x, y, w, h = self.geometry()
        self.xdo("mousemove", str(x + w + 20), str(y + h + 20))
        still(self.grab)

    def click(self, lx, ly):
        x, y, _, _ = self.geometry()
        point_into(self.env, self.wid, int(x + lx * self.scale), int(y + ly * self.scale))
        self.xdo("click", "1")

    def grab(self):
        out = subprocess.run(["import", "-window", self.wid, "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=20)
        self.assertEqual(out.returncode, 0, out.stderr)
        _, _, w, h = self.geometry()
        self.assertEqual(len(out.stdout), w * h * 3)
        return out.stdout, w

    def shot_when(self, name, settled, timeout=10.0):
        """The screenshot `name` once `settled(shot)` holds (the window's entry
        animations have ended), or the last one taken at the time-out: the test's own
        assertions then say what is wrong."""
        shots = []

        def take():
            shots.append(self.grab())
            return settled(shots[-1])

        watch(take, timeout=timeout, every=0.1)
        return self.shot(name, shots[-1])

    def shot(self, name, taken=None):
        rgb, w = taken or self.grab()
        dest = os.environ.get("ZAVRIN_SCREENSHOT_DIR")
        if dest:
            os.makedirs(dest, exist_ok=True)
            with open(os.path.join(dest, name + ".ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (w, len(rgb) // (3 * w)) + rgb)
        return rgb, w

    def pixel(self, shot, lx, ly):
        rgb, w = shot
        i = (int(ly * self.scale) * w + int(lx * self.scale)) * 3
        return tuple(rgb[i:i + 3])

    def wait_for_editor(self):
        """The header block at the top of the centred column, the cover in its tile."""
        wait_for("the editor", lambda: self.pixel(self.grab(), 365, 200) == PANEL, timeout=20, every=0.3)

    def check_editor(self, name):
        self.wait_for_editor()
        # The fixes are revealed one after another; the toast of the fixes comes last.
        wait_for("the toast of the fixes", lambda: self.pixel(self.grab(), *TOAST_END) == CONTROL, timeout=20,
                 every=0.1)
        self.park()
        shot = self.shot_when(name, lambda s: self.pixel(s, 365, 200) == PANEL and self.pixel(s, 380, 700) == PANEL)
        self.assertEqual(self.pixel(shot, 365, 200), PANEL, "header block")
        self.assertEqual(self.pixel(shot, 380, 700), PANEL, "save panel")
        tile = self.pixel(shot, 424, 200)
        self.assertNotIn(tile, (PANEL, CONTROL), "the cover is drawn in its tile")
        # The first row: right below the list's top, or below the album-order bar.
        self.assertIn(TRACK1, (self.pixel(shot, 640, 256 + 26 + 8), self.pixel(shot, 640, 256 + 26 + 46 + 8)),
                      "the first track in its colour")
        return shot

    def test_editor_and_its_cards(self):
        self.scale = 1.0
        self.start(96)
        self.check_editor("window_editor")

        self.click(640, 256 + 26 + 46 + 96)  # a row, with or without the order bar
        self.park()
        card = self.shot_when("window_track_card",
                              lambda s: self.pixel(s, 101, 200) == PANEL and self.pixel(s, 712, 112) == PANEL)
        self.assertEqual(self.pixel(card, 101, 200), PANEL, "the column moved left")
        self.assertEqual(self.pixel(card, 712, 112), PANEL, "the card's top block")
        self.assertNotEqual(self.pixel(card, 900, 160), PANEL, "the title field in the track's colour")

        self.click(400, 200)  # the header block
        self.park()
        # The large cover is decoded off the UI thread: the card shows it a moment later.
        release = self.shot_when("window_release_card", lambda s: self.pixel(s, 396, 114) == PANEL_HOT and
                                 self.pixel(s, 832, 232) not in (PANEL, CONTROL))
        self.assertEqual(self.pixel(release, 396, 114), PANEL_HOT, "the selected header")
        big = self.pixel(release, 832, 232)
        self.assertNotIn(big, (PANEL, CONTROL), "the large cover in the release card")
        self.assertIsNone(self.proc.poll(), "the program ended")

    def test_editor_at_144_dpi(self):
        self.scale = 1.5
        self.start(144)
        self.check_editor("window_editor_15")
        self.assertIsNone(self.proc.poll(), "the program ended")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
