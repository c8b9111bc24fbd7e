"""A release from the name prompt to the save with the keyboard alone, in the real
window under X: not one pointer event is sent (no xdotool mousemove or click; the
folder arrives by the X drag-and-drop protocol's messages). The name is typed and
"Continue" reached with Tab and pressed with Enter; the folder is dropped; Down
selects the first track, Tab enters its title, which is typed anew; Tab walks on to
the save button, whose ring shows, and Enter saves. mutagen reads the songs back
and ffmpeg their audio. Then F10 opens the menu, About comes up, and Tab rings the
sheet's buttons.

With ZAVRIN_SCREENSHOT_DIR set, a screenshot of every ring on the way is kept there."""
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xdisplay import PrivateDisplayTest  # noqa: E402
from program import private_user, stop_all, test_failed  # noqa: E402
from app_window import Program, Window, pixel, sheet_shown, still_frame, wait_for  # noqa: E402
from xinput import wait_focused  # noqa: E402
from release_road_window_test import decoded, mutagen_tags, read_json  # noqa: E402
from shell_process_test import xdnd_drop  # noqa: E402

BIN = os.environ.get("ZAVRIN_BIN", "")

SONGS = [  # file name, ffmpeg options, title; tags no fix touches
    ("01 Night Drive.flac", [], "Night Drive"),
    ("02 Slow Water.mp3", ["-b:a", "128k", "-id3v2_version", "3"], "Slow Water"),
]

# Where the ring stands, in the 1280 × 800 client area: 1 px outside the control.
NEW_RELEASE_PILL = (1100, 36)          # the header pill drawn only while a release is open
SAVE_RING = (376, 557)                 # above the save button beside an open card (two tracks)


def ringed(rgb):
    """A pixel of the ring: #E6E2DA at 0.6 over the dark panels, far brighter than them."""
    return min(rgb) > 120 and max(rgb) - min(rgb) < 16


class KeyboardRoad(PrivateDisplayTest):
    zavrin_bin = BIN
    tools = ("ffmpeg", "xdotool", "import")

    def setUp(self):
        self.tmp, dirs, self.env = private_user("zavrin-keys-", self.display)
        self.zavrin = os.path.join(dirs["appdata"], "Zavrin")
        self.prog = None
        self.shots = os.environ.get("ZAVRIN_SCREENSHOT_DIR")
        self.step = 0

    def tearDown(self):
        stop_all([self.prog] if self.prog else [], test_failed(self))
        shutil.rmtree(self.tmp, ignore_errors=True)

    def shot(self, name):
        if not self.shots:
            return
        os.makedirs(self.shots, exist_ok=True)
        self.step += 1
        self.win.screenshot(os.path.join(self.shots, f"keys-{self.step:02d}-{name}.png"))

    def still(self):
        return still_frame(self.win.pixels)

    def make_album(self, folder):
        os.makedirs(folder)
        for i, (name, extra, title) in enumerate(SONGS):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=frequency={440 + 110 * i}:duration=1",
                            "-ac", "2", "-ar", "44100", *extra, "-metadata", f"title={title}",
                            "-metadata", "artist=Mira Lune", "-metadata", "album=Glass Hours",
                            "-metadata", f"track={i + 1}", "-metadata", "genre=Pop", "-metadata", "date=2024",
                            os.path.join(folder, name)], check=True, timeout=60)

    def test_a_release_saved_from_the_keyboard_alone(self):
        self.prog = Program(BIN, self.env)
        self.win = Window(self.env, self.prog.proc.pid)
        self.assertEqual(self.win.size, (1280, 800))
        wait_focused(self.env, self.win.wid)  # keys sent before the focus would go elsewhere

        # 1. The name, then Tab to "Continue" (its ring shows) and Enter on it.
        self.win.type("Mira Lune")
        before = self.still()
        self.win.keys("Tab")
        after = wait_for("the ring on Continue", lambda: (lambda f: f if f != before else None)(self.still()))
        # Down the middle of the prompt, the first pixel that changed is the ring's top edge.
        changed = [y for y in range(300, 700) if pixel(after, 640, y) != pixel(before, 640, y)]
        self.assertTrue(changed and ringed(pixel(after, 640, changed[0])), "no ring above Continue")
        self.shot("continue")
        self.win.keys("Return")
        wait_for("state.json with the name",
                 lambda: (read_json(os.path.join(self.zavrin, "state.json")) or {}).get("me") == "Mira Lune")
        drop_zone = self.still()

        # 2. The folder dropped (drag-and-drop messages, no pointer).
        album = os.path.join(self.tmp, "Glass Hours")
        self.make_album(album)
        audio = {name: decoded(os.path.join(album, name)) for name, *_ in SONGS}
        origin = self.win.origin
        self.assertTrue(xdnd_drop(self.display, int(self.win.wid), origin[0] + 640, origin[1] + 400, ["file://" + album]),
                        "the window never asked for the dropped folder")
        self.prog.wait_line("time: read 2 files")
        wait_for("the release screen",
                 lambda: pixel(self.win.pixels(), *NEW_RELEASE_PILL) != pixel(drop_zone, *NEW_RELEASE_PILL), timeout=10)

        # 3. Down selects the first track; Tab enters its title; a new title.
        self.win.keys("Down")
        self.win.keys("Tab")
        self.win.keys("ctrl+a")
        self.win.type("Night Ride")
        self.shot("title")

        # 4. Tab on to the save button, keeping a picture of each ring on the way.
        for _ in range(16):
            self.win.keys("Tab")
            frame = self.still()
            self.shot("tab")
            if ringed(pixel(frame, *SAVE_RING)):
                break
        else:
            raise AssertionError("Tab never reached the save button")
        self.win.keys("Return")
        self.prog.wait_line("time: saved 2 files")
        self.shot("saved")

        tags = mutagen_tags([os.path.join(album, name) for name, *_ in SONGS])
        self.assertEqual(tags[0]["title"], "Night Ride")
        self.assertEqual(tags[1]["title"], "Slow Water")
        for (name, *_), t in zip(SONGS, tags):
            self.assertEqual(t["artist"], "Mira Lune", name)
            self.assertEqual(t["album"], "Glass Hours", name)
            self.assertEqual(decoded(os.path.join(album, name)), audio[name], f"{name}: the audio changed")

        # 5. The menu from the keyboard, the About sheet, Tab onto its buttons.
        plain = self.still()
        self.win.keys("F10", "Up", "Return")
        wait_for("the About sheet", lambda: sheet_shown(self.win.pixels(), plain), timeout=5)
        for name in ("close", "site", "support", "licenses"):
            self.win.keys("Tab")
            self.still()
            self.shot(f"about-{name}")
        self.win.keys("Escape")
        wait_for("the About sheet to close", lambda: not sheet_shown(self.win.pixels(), plain), timeout=5)


if __name__ == "__main__":
    unittest.main()
