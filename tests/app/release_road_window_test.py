"""The release editor end to end in the real window under X, judged by the files the
program writes: state.json, the songs (read back by mutagen, their audio decoded by
ffmpeg), window.json and the diagnostics log.

One run walks the road of a release: the name prompt; a dropped folder of four songs
whose titles the fixes change, revealed one by one; a track's card, its title typed
anew, a genre used on every track from the banner; the last row dragged to the top;
the save. Then Ctrl+O with the file dialog (a stub zenity) opens another folder, the
menu opens the About sheet from the keyboard, its Licenses link reaches the shell (a
stub xdg-open) as a percent-encoded file address. A kill -9 and a new start offer
the crash report after about 6 s; declining it is logged, the pending report goes,
and the name prompt takes keys again.

A second run closes a release whose fixes are not saved yet: the close button asks
"Save the changes to …?", Escape keeps the window, "Save" saves and then closes; read
again as saved, the close asks nothing.

With ZAVRIN_SCREENSHOT_DIR set, a screenshot of every step is kept there."""
import ctypes
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xdisplay import PrivateDisplayTest  # noqa: E402
from program import stop_all, stub_calls, test_failed  # noqa: E402
from app_window import CLOSE_BUTTON, Program, Window, licenses_link, pixel, sheet_shown, still_frame, wait_for  # noqa: E402
from shell_process_test import xdnd_drop  # noqa: E402

BIN = os.environ.get("ZAVRIN_BIN", "")
PYTHON = "/usr/bin/python3"  # the one with mutagen

# Where the editor draws what the test presses, in logical pixels of the 1280 × 800
# client area (the default size on a display at 96 dpi).
ROW_PITCH = 64
LIST_ROW_CENTRED = (395, 318)       # the first row's left part, nothing selected
LIST_ROW_BESIDE_CARD = (400, 314)   # the first row while a track's card is open
CARD_TITLE = (900, 166)
BANNER_APPLY = (1084, 197)
SAVE_BUTTON = (376, 710)
NEUTRAL_ROW = (0x27, 0x27, 0x27)    # a row whose fix is still pending
PARKED = (-8, -8)                   # outside the window: nothing hovered
PILL_END = (1104, 36)               # inside the round right end of "New release", right of its text
PILL = (0x27, 0x27, 0x27)           # its fill, not hovered
BANNER_BUTTON_END = (932, 197)      # inside the left end of the banner's "Use on all" button
BANNER_BUTTON = (0xE6, 0xE2, 0xDA)  # its fill once the banner has come in whole

SONGS = [
    # file name, ffmpeg options, title as read, title once fixed
    ("01 Night Drive.flac", [], "Night Drive ft. Bo Lane", "Night Drive"),
    ("02 Slow Water.mp3", ["-b:a", "128k", "-id3v2_version", "3"], "SLOW WATER", "Slow Water"),
    ("03 Paper Moon.wav", [], "Paper Moon_final", "Paper Moon"),
    ("04 Last Light.m4a", ["-c:a", "aac", "-b:a", "128k"], "Last Light (Explicit)", "Last Light"),
]

STUB_ZENITY = r"""#!/bin/sh
# Answers the file dialog with the lines of $STUB_DIR/answer; records every call.
# (The separator argument is a line end: kept as "|" in the record.)
printf '%s' "$*" | tr '\n' '|' >> "$STUB_DIR/zenity.calls"
echo >> "$STUB_DIR/zenity.calls"
for a in "$@"; do
  if [ "$a" = "--file-selection" ]; then
    if [ -s "$STUB_DIR/answer" ]; then cat "$STUB_DIR/answer"; exit 0; fi
    exit 1
  fi
done
exit 1
"""

STUB_XDG_OPEN = r"""#!/bin/sh
printf '%s\n' "$1" >> "$STUB_DIR/xdg-open.calls"
"""


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def decoded(path):
    """The song's audio as the decoder gives it: a digest of its samples."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"],
                         capture_output=True, timeout=60, check=True)
    return hashlib.sha256(out.stdout).hexdigest()


def mutagen_tags(paths):
    """Title, track number, genre, album and artist of each song, read by mutagen."""
    script = r"""
import json, sys, mutagen
out = []
for p in sys.argv[1:]:
    f = mutagen.File(p)
    t = f.tags
    def first(*keys):
        for k in keys:
            if t is not None and k in t:
                v = t[k]
                v = v.text if hasattr(v, "text") else v
                v = v[0] if isinstance(v, list) else v
                return str(v[0]) if isinstance(v, tuple) else str(v)
        return ""
    out.append({
        "title": first("TIT2", "title", "\xa9nam"),
        "track": first("TRCK", "tracknumber", "trkn").split("/")[0].strip("( ").split(",")[0],
        "genre": first("TCON", "genre", "\xa9gen"),
        "album": first("TALB", "album", "\xa9alb"),
        "artist": first("TPE1", "artist", "\xa9ART"),
        "rating": first("rtng"),
    })
print(json.dumps(out))
"""
    out = subprocess.run([PYTHON, "-c", script, *paths], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise AssertionError("mutagen could not read the songs:\n" + out.stderr)
    return json.loads(out.stdout)


class PixelReader:
    """Single pixels of a window straight from the X server (XGetImage): fast enough
    to watch 280 ms steps on a loaded machine, where a whole screenshot is not."""

    def __init__(self, display, wid):
        X = ctypes.CDLL("libX11.so.6")
        vp, ul = ctypes.c_void_p, ctypes.c_ulong
        X.XOpenDisplay.restype = vp
        X.XOpenDisplay.argtypes = [ctypes.c_char_p]
        X.XGetImage.restype = vp
        X.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ul, ctypes.c_int]
        X.XCloseDisplay.argtypes = [vp]

        class XImage(ctypes.Structure):  # the fields up to the function table
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)),
                        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

        self.X, self.XImage = X, XImage
        self.d = X.XOpenDisplay(display.encode())
        self.wid = wid

    def rgb(self, x, y):
        img = self.X.XGetImage(self.d, self.wid, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return (0, 0, 0)
        im = ctypes.cast(img, ctypes.POINTER(self.XImage)).contents
        b, g, r = im.data[0], im.data[1], im.data[2]  # 32-bit little-endian BGRX
        ctypes.CDLL("libc.so.6").free(im.data)
        ctypes.CDLL("libc.so.6").free(ctypes.c_void_p(img))
        return (r, g, b)

    def close(self):
        self.X.XCloseDisplay(self.d)


class EditorWindow(PrivateDisplayTest):
    zavrin_bin = BIN
    tools = ("ffmpeg", "xdotool", "import")

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zavrin-editor-")
        self.appdata = os.path.join(self.tmp, "appdata")
        self.zavrin = os.path.join(self.appdata, "Zavrin")
        runtime = os.path.join(self.tmp, "run")
        home = os.path.join(self.tmp, "home")
        self.stubs = os.path.join(self.tmp, "stubs")
        for d in (self.appdata, runtime, home, self.stubs):
            os.makedirs(d, mode=0o700)
        for name, text in (("zenity", STUB_ZENITY), ("xdg-open", STUB_XDG_OPEN)):
            path = os.path.join(self.stubs, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        # The program runs from a folder whose name needs percent-encoding, with the
        # licence texts beside it.
        self.app_dir = os.path.join(self.tmp, "Zavrin Build ü")
        os.makedirs(self.app_dir)
        self.binary = os.path.join(self.app_dir, "zavrin")
        shutil.copy2(BIN, self.binary)
        with open(os.path.join(self.app_dir, "Licenses.txt"), "w") as f:
            f.write("licences\n")
        self.env = dict(os.environ, DISPLAY=self.display, APPDATA=self.appdata, XDG_RUNTIME_DIR=runtime, HOME=home,
                        STUB_DIR=self.stubs, PATH=self.stubs + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                        ZAVRIN_UPDATE_TEST_FEED="http://127.0.0.1:9/", ASAN_OPTIONS="detect_leaks=0")
        self.running = []
        self.shots = os.environ.get("ZAVRIN_SCREENSHOT_DIR")
        self.step = 0

    def tearDown(self):
        failed = test_failed(self)
        stop_all(self.running, failed)
        if failed:
            sys.stderr.write("--- the diagnostics log:\n" + self.log_text()[-4000:] + "\n")
        shutil.rmtree(self.tmp, ignore_errors=True)

    # The window and its input.
    def start(self):
        p = Program(self.binary, self.env)
        self.running.append(p)
        self.win = Window(self.env, p.proc.pid)
        self.wid, self.origin = self.win.wid, self.win.origin
        self.assertEqual(self.win.size, (1280, 800))
        return p

    def xdo(self, *args):
        return self.win.xdo(*args)

    def move(self, x, y):
        self.win.move(x, y)

    def click(self, xy):
        self.win.click(xy)

    def keys(self, *names):
        self.win.keys(*names)

    def type(self, text):
        self.win.type(text)

    def pixels(self):
        return self.win.pixels()

    def pixel(self, rgb, x, y):
        return pixel(rgb, x, y)

    def shot(self, name):
        if not self.shots:
            return
        os.makedirs(self.shots, exist_ok=True)
        self.step += 1
        subprocess.run(["import", "-window", self.wid, os.path.join(self.shots, f"{self.step:02d}-{name}.png")],
                       env=self.env, timeout=30)

    def log_text(self):
        try:
            with open(os.path.join(self.zavrin, "Diagnostics", "zavrin.log"), encoding="utf-8") as f:
                return f.read()
        except OSError:
            return ""

    def stub_calls(self, name):
        return stub_calls(self.stubs, name)

    def make_album(self, folder, songs):
        os.makedirs(folder)
        for i, (name, extra, title, _) in enumerate(songs):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=frequency={440 + 110 * i}:duration=1",
                            "-ac", "2", "-ar", "44100", *extra, "-metadata", f"title={title}",
                            "-metadata", "artist=Mira Lune", "-metadata", "album=Glass Hours",
                            "-metadata", f"track={i + 1}", "-metadata", "genre=hip hop", "-metadata", "date=2024",
                            os.path.join(folder, name)], check=True, timeout=60)

    def test_the_road_of_a_release(self):
        prog = self.start()

        # 1. The name prompt: type a name, Enter; state.json holds it.
        self.type("Mira Lune")
        self.keys("Return")
        state = wait_for("state.json with the name", lambda: (read_json(os.path.join(self.zavrin, "state.json")) or {})
                         .get("me") == "Mira Lune" and read_json(os.path.join(self.zavrin, "state.json")))
        self.assertEqual(state["past"]["artists"], ["Mira Lune"])
        self.move(*PARKED)
        drop_zone = self.still_frame()
        self.shot("drop-zone")

        # 2. A folder of four songs dropped on the window: the fixes land one by one.
        album = os.path.join(self.tmp, "Glass Hours")
        self.make_album(album, SONGS)
        audio = {name: decoded(os.path.join(album, name)) for name, *_ in SONGS}
        self.assertTrue(xdnd_drop(self.display, int(self.wid), self.origin[0] + 640, self.origin[1] + 400,
                                  ["file://" + album]), "the window never asked for the dropped folder")
        prog.wait_line("time: read 4 files")
        reader = PixelReader(self.display, int(self.wid))
        self.addCleanup(reader.close)

        def coloured_rows():
            return tuple(reader.rgb(LIST_ROW_CENTRED[0], LIST_ROW_CENTRED[1] + ROW_PITCH * i) != NEUTRAL_ROW
                         for i in range(4))

        wait_for("the rows with their fixes pending", lambda: not any(coloured_rows()), timeout=10, every=0.01)
        seen = []  # which rows wear their colour, step after step
        deadline = time.monotonic() + 8
        while time.monotonic() < deadline:
            rows = coloured_rows()
            if not seen or seen[-1] != rows:
                seen.append(rows)
            if all(rows):
                break
            time.sleep(0.01)
        self.shot("revealed")
        self.assertEqual(seen[-1], (True, True, True, True), f"not every fix was revealed: {seen}")
        partial = [s for s in seen if any(s) and not all(s)]
        self.assertGreaterEqual(len(partial), 2, f"the fixes did not land one by one: {seen}")
        for s in partial:
            self.assertEqual(list(s), sorted(s, reverse=True), f"a later row was fixed before an earlier one: {seen}")
        toast_at = (1075, 108)
        wait_for("the toast of the fixes", lambda: self.pixel(self.pixels(), *toast_at) != self.pixel(drop_zone, *toast_at),
                 timeout=5)
        self.shot("fixed-toast")

        # 3. A row's card: a new title, then a genre for every track from the banner.
        self.click(LIST_ROW_CENTRED)
        self.still_frame()  # the card has come in
        self.shot("card")
        self.click(CARD_TITLE)
        self.keys("ctrl+a")
        self.type("Night Ride")
        self.keys("Tab", "Tab", "Tab", "ctrl+a")
        self.type("Pop")
        self.keys("Tab")
        wait_for("the banner", lambda: self.pixel(self.pixels(), *BANNER_BUTTON_END) == BANNER_BUTTON, timeout=10)
        self.shot("banner")
        self.click(BANNER_APPLY)
        wait_for("the banner to go", lambda: self.pixel(self.pixels(), *BANNER_BUTTON_END) != BANNER_BUTTON, timeout=10)
        self.shot("genre-on-all")

        # 4. The last row dragged to the top, then the save.
        last = (LIST_ROW_BESIDE_CARD[0], LIST_ROW_BESIDE_CARD[1] + 3 * ROW_PITCH)
        self.move(*last)
        # One xdotool run from press to release: the server lets go of a button
        # pressed by a run that has ended.
        moves = []
        for y in range(last[1], LIST_ROW_BESIDE_CARD[1] - 24, -12):
            moves += ["mousemove", str(self.origin[0] + last[0]), str(self.origin[1] + y)]
        self.xdo("mousedown", "1", *moves, "mouseup", "1")
        prog.wait_line("order: track 4 to 1")
        self.shot("dropped")
        self.click(SAVE_BUTTON)
        prog.wait_line("time: saved 4 files")
        self.move(*PARKED)
        self.shot("saved")
        expected = [  # the new order: the last song first
            ("04 Last Light.m4a", "Last Light", "1"),
            ("01 Night Drive.flac", "Night Ride (feat. Bo Lane)", "2"),  # the store's form
            ("02 Slow Water.mp3", "Slow Water", "3"),
            ("03 Paper Moon.wav", "Paper Moon", "4"),
        ]
        tags = mutagen_tags([os.path.join(album, name) for name, _, _ in expected])
        for (name, title, number), t in zip(expected, tags):
            self.assertEqual(t["title"], title, name)
            self.assertEqual(t["track"], number, name)
            self.assertEqual(t["genre"], "Pop", name)
            self.assertEqual(t["album"], "Glass Hours", name)
            self.assertEqual(t["artist"], "Mira Lune", name)
            self.assertEqual(decoded(os.path.join(album, name)), audio[name], f"{name}: the audio changed")
        self.assertEqual(tags[0]["rating"], "1", "the explicit mark became the M4A's rating")

        # 5. Ctrl+O with the dialog answering another folder; then About from the
        # keyboard, its Licenses link, Escape.
        other = os.path.join(self.tmp, "Second Release")
        self.make_album(other, SONGS[:2])
        with open(os.path.join(self.stubs, "answer"), "w") as f:
            f.write(other + "\n")
        self.keys("Escape")  # no field, no selection
        self.keys("ctrl+o")
        prog.wait_line("time: read 2 files")
        calls = self.stub_calls("zenity")
        self.assertTrue(calls and "--file-selection" in calls[-1] and "--directory" in calls[-1], calls)
        self.assertIn("--title=Choose your release", calls[-1])
        self.assertIn("--separator=| ", calls[-1])
        # Past "Checking the store rules" (the files were read on the empty screen): the
        # caption's "New release" pill is back once the release is open.
        wait_for("the second release", lambda: reader.rgb(*PILL_END) == PILL, timeout=10, every=0.01)
        self.move(*PARKED)
        before_about = self.still_frame()
        self.shot("second-release")
        self.keys("F10", "Up", "Return")
        wait_for("the About sheet", lambda: self.sheet_shown(before_about), timeout=5)
        with_about = self.still_frame()
        self.shot("about")
        self.click(self.licenses_link(with_about))
        wanted = "file://" + os.path.realpath(self.app_dir).replace(" ", "%20").replace("ü", "%C3%BC") + "/Licenses.txt"
        wait_for("the licence file handed to the shell", lambda: wanted in self.stub_calls("xdg-open"), timeout=10)
        self.move(*PARKED)
        self.keys("Escape")
        wait_for("the About sheet to close", lambda: not self.sheet_shown(before_about), timeout=5)
        self.shot("about-closed")

        # 6. A kill -9, a new start: the crash report is offered after about 6 s.
        prog.stop(signal.SIGKILL)
        prog = self.start()
        shown = time.monotonic()
        self.assertTrue(wait_for("the pending report", lambda: os.path.exists(os.path.join(self.zavrin, "Diagnostics", "pending.json")), timeout=10))
        prompt = self.pixels()
        dimmed = wait_for("the Crash sheet", lambda: self.sheet_shown(prompt), timeout=20, every=0.2)
        waited = time.monotonic() - shown
        self.assertGreater(waited, 4.5, "the offer came too early")
        settled = self.still_frame()
        self.shot("crash-sheet")
        self.click(self.dont_send_button(settled))
        prog.wait_line("report: Don’t send")
        wait_for("the declined report in the log",  # the log keeps the kind apart from the text
                 lambda: re.search(r"^\S+ \S+Z report +Don’t send$", self.log_text(), re.M), timeout=10)
        wait_for("pending.json removed",
                 lambda: not os.path.exists(os.path.join(self.zavrin, "Diagnostics", "pending.json")), timeout=10)
        self.move(*PARKED)
        self.shot("crash-declined")
        self.type(" Two")
        self.keys("Return")
        wait_for("the name typed after the sheet", lambda: (read_json(os.path.join(self.zavrin, "state.json")) or {})
                 .get("me") == "Mira Lune Two", timeout=10)
        self.shot("name-after-sheet")
        self.assertIsNone(prog.proc.poll(), "the program ended")

        # 7. The caption's close button: the placement is kept and the run ends cleanly.
        self.click(CLOSE_BUTTON)
        self.assertEqual(prog.proc.wait(timeout=30), 0)
        placement = read_json(os.path.join(self.zavrin, "window.json"))
        self.assertEqual((placement["width"], placement["height"], placement["maximized"]), (1280, 800, False))
        self.assertEqual(sorted(placement), ["height", "maximized", "width", "x", "y"])
        self.assertIn("quit", self.log_text())
        self.assertFalse(os.path.exists(os.path.join(self.zavrin, "Diagnostics", "running.json")))

    def test_closing_with_unsaved_edits_asks_first(self):
        prog = self.start()
        self.type("Mira Lune")
        self.keys("Return")
        wait_for("the name taken", lambda: (read_json(os.path.join(self.zavrin, "state.json")) or {}).get("me"))
        album = os.path.join(self.tmp, "Glass Hours")
        self.make_album(album, SONGS)
        self.assertTrue(xdnd_drop(self.display, int(self.wid), self.origin[0] + 640, self.origin[1] + 400,
                                  ["file://" + album]), "the window never asked for the dropped folder")
        prog.wait_line("time: read 4 files")
        # The fixes shown are edits the songs do not hold yet.
        self.move(*PARKED)
        toast_at = (1075, 108)
        empty = self.pixels()
        wait_for("the toast of the fixes", lambda: self.pixel(self.pixels(), *toast_at) != self.pixel(empty, *toast_at),
                 timeout=15)
        editor = self.still_frame()

        # The close button asks; Escape is Cancel: the window stays, the edits too.
        self.click(CLOSE_BUTTON)
        wait_for("the unsaved-edits question", lambda: self.sheet_shown(editor), timeout=10)
        asked = self.still_frame()
        self.shot("save-changes")
        self.keys("Escape")
        wait_for("the question to go", lambda: not self.sheet_shown(editor), timeout=10)
        self.assertIsNone(prog.proc.poll(), "Cancel ended the program")

        # Asked again, "Save" saves, then the window closes.
        self.click(CLOSE_BUTTON)
        wait_for("the question again", lambda: self.sheet_shown(editor), timeout=10)
        self.click(self.first_light_button(asked))
        prog.wait_line("time: saved 4 files")
        self.assertEqual(prog.proc.wait(timeout=30), 0)
        tags = mutagen_tags([os.path.join(album, name) for name, *_ in SONGS])
        self.assertEqual([t["title"] for t in tags],  # the fixed titles, the guest in the store's form
                         ["Night Drive (feat. Bo Lane)", "Slow Water", "Paper Moon", "Last Light"])

        # Read again as saved: nothing is unsaved, and the close asks nothing.
        prog = self.start()
        self.keys("Return")  # the name prompt, filled in
        self.move(*PARKED)
        drop_zone = self.still_frame()
        self.assertTrue(xdnd_drop(self.display, int(self.wid), self.origin[0] + 640, self.origin[1] + 400,
                                  ["file://" + album]), "the window never asked for the dropped folder")
        prog.wait_line("time: read 4 files")
        wait_for("the release", lambda: self.pixels() != drop_zone, timeout=10)
        self.still_frame()
        self.click(CLOSE_BUTTON)
        self.assertEqual(prog.proc.wait(timeout=30), 0)

    # Places found on the screen rather than assumed: the sheets are centred and
    # sized by their text.
    def still_frame(self):
        return still_frame(self.pixels)

    def sheet_shown(self, before):
        return sheet_shown(self.pixels(), before)

    def light_button_rows(self, rgb):
        """The rows of a sheet's first button, its light primary one: the first and last
        row of its fill."""
        light = [y for y in range(100, 800)
                 if all(sum(self.pixel(rgb, x, y)) > 3 * 180 for x in (480, 560, 720, 800))]
        self.assertTrue(light, "no light button on the sheet")
        end = light[0]
        while end + 1 in light:
            end += 1
        return light[0], end

    def dont_send_button(self, rgb):
        """The Crash sheet's second button, 8 px under the light "Send report" one (both
        48 px high)."""
        return (640, self.light_button_rows(rgb)[1] + 8 + 24)

    def first_light_button(self, rgb):
        """The middle of a sheet's first button (48 px high)."""
        return (640, self.light_button_rows(rgb)[0] + 24)

    def licenses_link(self, rgb):
        link = licenses_link(rgb)
        self.assertTrue(link, "no links on the About sheet")
        return link

if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
