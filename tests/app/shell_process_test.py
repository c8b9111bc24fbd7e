"""The real program under X: two copies and the hand-over, closing the window, an
unclean end found by the next start, and an idle loop that sleeps.

Each case runs the zavrin binary with its own app-data, runtime and home folders. The
cases move the pointer and the keyboard focus, so they run on an X server and window
manager of their own: tests of other windows running at the same time on a shared
display would otherwise see their hover and focus change under them."""
import ctypes
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from program import Program, private_user, window_of  # noqa: E402
from waits import still, wait_for, watch  # noqa: E402
from xdisplay import start_private_display, stop_private_display  # noqa: E402
from xinput import HeldPointer, point_into  # noqa: E402
import wave

BIN = os.environ.get("ZAVRIN_BIN", "")


def write_wav(path, seconds=0.2):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(struct.pack("<h", 0) * int(8000 * seconds))


def xdnd_send(display, target, names):
    """Sends X drag-and-drop messages to a window, as a file manager dragging files
    over it would (with the root window standing in for the drag source)."""

    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    d = x.XOpenDisplay(display.encode())
    root = x.XDefaultRootWindow(d)
    atom = lambda n: x.XInternAtom(d, n.encode(), 0)
    data = {
        "XdndEnter": [root, 5 << 24, atom("text/uri-list"), 0, 0],
        "XdndPosition": [root, 0, (400 << 16) | 400, 0, atom("XdndActionCopy")],
        "XdndLeave": [root, 0, 0, 0, 0],
    }
    for name in names:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.display = d
        ev.xclient.window = target
        ev.xclient.message_type = atom(name)
        ev.xclient.format = 32
        for i, v in enumerate(data[name]):
            ev.xclient.data[i] = v
        x.XSendEvent(d, target, 0, 0, ctypes.byref(ev))
    x.XFlush(d)
    x.XCloseDisplay(d)


def xdnd_drop(display, target, x_root, y_root, uris, timeout=5.0):
    """Drops `uris` on the window through the X drag-and-drop protocol, acting as
    the drag source: it owns the drag selection and hands over the URI list when
    the window asks for it. True when the window asked."""
    X = ctypes.CDLL("libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    X.XOpenDisplay.restype = vp; X.XOpenDisplay.argtypes = [ctypes.c_char_p]
    X.XInternAtom.restype = ul; X.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    X.XDefaultRootWindow.restype = ul; X.XDefaultRootWindow.argtypes = [vp]
    X.XCreateSimpleWindow.restype = ul
    X.XCreateSimpleWindow.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ul, ul]
    X.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
    X.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long, vp]
    X.XFlush.argtypes = [vp]
    X.XPending.argtypes = [vp]
    X.XNextEvent.argtypes = [vp, vp]
    X.XChangeProperty.argtypes = [vp, ul, ul, ul, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    X.XCloseDisplay.argtypes = [vp]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ul), ("send_event", ctypes.c_int), ("display", vp),
                    ("window", ul), ("message_type", ul), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class SelectionRequest(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ul), ("send_event", ctypes.c_int), ("display", vp),
                    ("owner", ul), ("requestor", ul), ("selection", ul), ("target", ul), ("property", ul), ("time", ul)]

    class Selection(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ul), ("send_event", ctypes.c_int), ("display", vp),
                    ("requestor", ul), ("selection", ul), ("target", ul), ("property", ul), ("time", ul)]

    class XEvent(ctypes.Union):
        _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("xselectionrequest", SelectionRequest),
                    ("xselection", Selection), ("pad", ctypes.c_long * 24)]

    d = X.XOpenDisplay(display.encode())
    atom = lambda n: X.XInternAtom(d, n.encode(), 0)
    root = X.XDefaultRootWindow(d)
    src = X.XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)
    uri_list = atom("text/uri-list")
    X.XSetSelectionOwner(d, atom("XdndSelection"), src, 0)

    def send(name, data):
        ev = XEvent()
        ev.xclient.type = 33
        ev.xclient.display = d
        ev.xclient.window = target
        ev.xclient.message_type = atom(name)
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.data[i] = v
        X.XSendEvent(d, target, 0, 0, ctypes.byref(ev))
        X.XFlush(d)

    def events():
        """The events that reach the drag source, as they come, for `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not X.XPending(d):
                time.sleep(0.01)
                continue
            ev = XEvent()
            X.XNextEvent(d, ctypes.byref(ev))
            yield ev

    payload = "".join(u + "\r\n" for u in uris).encode()
    send("XdndEnter", [src, 5 << 24, uri_list, 0, 0])
    send("XdndPosition", [src, 0, (x_root << 16) | y_root, 0, atom("XdndActionCopy")])
    # As a drag source does: the drop follows the window's answer to the position
    # (XdndStatus), or the time-out.
    status = atom("XdndStatus")
    for ev in events():
        if ev.type == 33 and ev.xclient.message_type == status:
            break
    send("XdndDrop", [src, 0, 0, 0, 0])
    finished = atom("XdndFinished")
    served = False
    for ev in events():
        if ev.type == 30:  # SelectionRequest: hand over the dropped paths
            r = ev.xselectionrequest
            X.XChangeProperty(d, r.requestor, r.property, uri_list, 8, 0, payload, len(payload))
            note = XEvent()
            note.xselection.type = 31
            note.xselection.display = d
            note.xselection.requestor = r.requestor
            note.xselection.selection = r.selection
            note.xselection.target = r.target
            note.xselection.property = r.property
            note.xselection.time = r.time
            X.XSendEvent(d, r.requestor, 0, 0, ctypes.byref(note))
            X.XFlush(d)
            served = True
        elif ev.type == 33 and ev.xclient.message_type == finished:
            break
    X.XCloseDisplay(d)
    return served


class ShellProcess(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("ZAVRIN_BIN is not built")
        cls.display, cls.owned = start_private_display()

    @classmethod
    def tearDownClass(cls):
        stop_private_display(cls.owned)

    def setUp(self):
        self.tmp, dirs, self.env = private_user("zavrin-shell-", self.display)
        self.appdata, self.runtime, self.home = dirs["appdata"], dirs["run"], dirs["home"]
        self.copies = []

    def tearDown(self):
        for c in self.copies:
            c.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, args=(), cwd=None):
        # A file made just before the copy starts: its time tells the copy's own
        # socket from one an earlier copy left behind.
        marker = os.path.join(self.tmp, "started")
        open(marker, "w").close()
        started = os.stat(marker).st_ctime_ns
        c = Program([BIN, *args], self.env, cwd or "/")
        c.started_ns = started
        self.copies.append(c)
        return c

    def remember_me(self, name="Ann"):
        os.makedirs(os.path.join(self.appdata, "Zavrin"), exist_ok=True)
        with open(os.path.join(self.appdata, "Zavrin", "state.json"), "w") as f:
            json.dump({"me": name}, f)

    def wait_ready(self, copy):
        """The window is up and the copy listens for a second start (its socket is
        there: it starts listening once the window exists)."""
        wid = self.window_of(copy)

        def listening():
            for name in os.listdir(self.runtime):
                try:
                    if name.endswith(".sock") and os.stat(os.path.join(self.runtime, name)).st_ctime_ns >= copy.started_ns:
                        return True
                except OSError:
                    pass  # replaced while looked at
            return False

        wait_for("the running copy's socket", listening, timeout=15)
        return wid

    def point_into(self, wid, x, y):
        """The pointer at (x, y) of the window, once a click there reaches it."""
        g = self.geometry(wid)
        point_into(self.env, wid, g["X"] + x, g["Y"] + y)

    def hold_pointer(self, pointer, x, y, done, timeout=10.0):
        """Sets the pointer at the screen point (x, y), one pixel to and fro, until
        `done()`: a move the window manager carries out follows the pointer only once
        the manager has taken it, which input sent before then does not wait for."""
        step = 0

        def moved():
            nonlocal step
            if done():
                return True
            pointer.move(x + step % 2, y)
            step += 1
            return False

        return watch(moved, timeout=timeout, every=0.1)

    def window_of(self, copy, timeout=30.0):
        return window_of(copy, self.env, timeout)

    def press_enter(self, copy):
        wid = self.window_of(copy)
        subprocess.run(["xdotool", "windowactivate", "--sync", wid], env=self.env, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], env=self.env, timeout=10)
        # Confirming the name writes it as the newest past artist: the drop zone is up.
        path = os.path.join(self.appdata, "Zavrin", "state.json")

        def confirmed():
            try:
                with open(path) as f:
                    return "Ann" in json.load(f).get("past", {}).get("artists", [])
            except (OSError, ValueError):
                return False

        if not watch(confirmed, timeout=5):
            self.fail("the name was not confirmed")
        return wid

    def screenshot(self, wid):
        out = subprocess.run(["import", "-window", wid, "rgb:-"], env=self.env, capture_output=True, timeout=20)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def still_screenshot(self, wid):
        """The window once nothing in it moves any more."""
        return still(lambda: self.screenshot(wid))

    def screenshot_when(self, wid, wanted, timeout=10.0):
        """The first screenshot for which `wanted` holds, or the last one taken at the
        time-out (the caller's assertion then says what is wrong)."""
        shots = []

        def take():
            shots.append(self.screenshot(wid))
            return wanted(shots[-1])

        watch(take, timeout=timeout)
        return shots[-1]

    def test_second_start_hands_existing_paths_to_the_running_copy(self):
        self.remember_me()
        first = self.start()
        self.wait_ready(first)
        wid = self.press_enter(first)
        drop_zone = self.still_screenshot(wid)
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
        noted = time.monotonic()
        self.assertRegex(read, r"^time: read 3 files in \d+ ms$")
        # "Checking the store rules" for 500 ms, then the release replaces the drop zone.
        checking = self.screenshot(wid)
        checked_in_time = time.monotonic() - noted < 0.4
        shown = self.screenshot_when(wid, lambda shot: shot != drop_zone and (shot != checking or not checked_in_time))
        self.assertNotEqual(drop_zone, shown, "the release never replaced the drop zone")
        if checked_in_time:
            self.assertNotEqual(checking, shown, "the release was shown before its checking step ended")
        self.assertIsNone(first.proc.poll())

    def test_without_a_running_copy_a_start_becomes_the_running_copy_and_opens_its_paths(self):
        album = os.path.join(self.tmp, "album")
        os.makedirs(album)
        write_wav(os.path.join(album, "a.wav"))
        self.remember_me()
        # "Open with Zavrin" in a file manager starts a first copy with the folder: it
        # waits on the name prompt and opens once the name is confirmed. An argument
        # naming nothing is left out, as in a hand-over.
        first = self.start([album, os.path.join(self.tmp, "not-there")])
        self.wait_ready(first)
        self.assertFalse(first.has_line("time: read"), "the paths were read before the name was confirmed")
        self.press_enter(first)
        self.assertIn("read 1 files", first.wait_line("time: read", timeout=30))
        # It listens as the running copy: a later start hands over to it at once.
        second = subprocess.run([BIN], env=self.env, capture_output=True, timeout=10)
        self.assertEqual(second.returncode, 0)
        self.assertIn("second launch: handed 0 argument(s)", second.stderr.decode())

    def test_closing_the_window_exits_zero_and_keeps_the_placement(self):
        for way in ("drawn close button", "window manager's close request", "SIGTERM"):
            with self.subTest(way=way):
                path = os.path.join(self.appdata, "Zavrin", "window.json")
                if os.path.exists(path):
                    os.remove(path)
                first = self.start()
                wid = self.wait_ready(first)
                if way.startswith("drawn"):
                    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                                         capture_output=True, text=True).stdout
                    g = dict(l.split("=") for l in geo.split())
                    self.point_into(wid, int(g["WIDTH"]) - 20, 20)
                    subprocess.run(["xdotool", "click", "1"], env=self.env)
                elif way == "SIGTERM":
                    # The session ending, or an interrupt from the terminal.
                    os.kill(first.proc.pid, signal.SIGTERM)
                else:
                    subprocess.run(["xdotool", "windowactivate", "--sync", wid, "key", "alt+F4"], env=self.env)
                self.assertEqual(first.proc.wait(timeout=10), 0)
                with open(path) as f:
                    text = f.read()
                data = json.loads(text)
                self.assertEqual(list(data.keys()), ["height", "maximized", "width", "x", "y"])
                self.assertEqual((data["width"], data["height"], data["maximized"]), (1280, 800, False))
                self.assertTrue(all(isinstance(data[k], int) for k in ("x", "y", "width", "height")))
                self.assertNotIn(" ", text)
                self.assertFalse(os.path.exists(os.path.join(self.appdata, "Zavrin", "Diagnostics", "running.json")))

    def read_window_json(self):
        try:
            with open(os.path.join(self.appdata, "Zavrin", "window.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_maximized(self, want):
        def says():
            data = self.read_window_json()
            return data if data and data["maximized"] == want else None

        data = watch(says, timeout=5)
        if not data:
            self.fail(f"window.json never said maximized={want}: {self.read_window_json()}")
        return data

    def assert_width(self, wid, width, msg=None):
        """The window is `width` wide, once a maximise or restore has landed."""
        watch(lambda: self.geometry(wid)["WIDTH"] == width)
        self.assertEqual(self.geometry(wid)["WIDTH"], width, msg)

    def geometry(self, wid):
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                             capture_output=True, text=True).stdout
        return {k: int(v) for k, v in (l.split("=") for l in geo.split()) if k != "SCREEN"}

    def test_a_double_click_on_the_caption_maximises_and_the_next_start_remembers(self):
        first = self.start()
        wid = self.wait_ready(first)
        # Two clicks 80 ms apart: a double click at a person's pace.
        double_click = ["click", "--repeat", "2", "--delay", "80", "1"]
        self.point_into(wid, 600, 30)
        subprocess.run(["xdotool", *double_click], env=self.env)
        data = self.wait_maximized(True)
        self.assertEqual((data["width"], data["height"]), (1280, 800), "the restored size was not kept")
        self.assertEqual(self.geometry(wid)["WIDTH"], 1920)
        os.kill(first.proc.pid, signal.SIGTERM)
        self.assertEqual(first.proc.wait(timeout=10), 0)
        again = self.start()
        wid = self.wait_ready(again)
        self.assert_width(wid, 1920, "the next start did not open maximised")
        self.point_into(wid, 600, 30)
        subprocess.run(["xdotool", *double_click], env=self.env)
        self.wait_maximized(False)
        self.assert_width(wid, 1280)

    def test_caption_buttons_act_only_when_pressed_and_released_on_the_same_one(self):
        first = self.start()
        wid = self.wait_ready(first)
        w = self.geometry(wid)["WIDTH"]
        minimize, maximize, close = str(w - 115), str(w - 69), str(w - 23)
        # Down on minimise, up on close: neither acts.
        self.point_into(wid, int(minimize), 20)
        subprocess.run(["xdotool", "mousedown", "1", "mousemove", "--window", wid, close, "20", "mouseup", "1"],
                       env=self.env)
        # Down and up on maximise. The window takes input in order, so once it is
        # maximised the press and release before were handled: had the close button
        # acted the program would have ended, had minimise acted the click would have
        # missed the window.
        subprocess.run(["xdotool", "mousemove", "--window", wid, maximize, "20", "click", "1"], env=self.env)
        watch(lambda: first.proc.poll() is not None or (self.read_window_json() or {}).get("maximized"), timeout=5)
        self.assertIsNone(first.proc.poll(), "the close button acted on a press that began elsewhere")
        shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(first.proc.pid)], env=self.env,
                               capture_output=True, text=True).stdout.split()
        self.assertIn(wid, shown, "the window was minimised")
        self.wait_maximized(True)
        self.assert_width(wid, 1920)

    def test_dragging_the_caption_moves_the_window(self):
        first = self.start()
        wid = self.wait_ready(first)
        before = self.geometry(wid)
        # Past the drag threshold with the button held: the move goes to the window manager.
        self.point_into(wid, 600, 30)
        pointer = HeldPointer(self.display)
        self.addCleanup(pointer.close)
        x, y = before["X"] + 600, before["Y"] + 30
        pointer.press()

        def moved(by_x, by_y):
            g = self.geometry(wid)
            return g["X"] > before["X"] + by_x and g["Y"] > before["Y"] + by_y

        # The manager has the move once the window follows the pointer's small steps;
        # then the pointer goes on to the end of the drag.
        self.hold_pointer(pointer, x + 5, y + 5,
                          lambda: (self.geometry(wid)["X"], self.geometry(wid)["Y"]) != (before["X"], before["Y"]))
        self.hold_pointer(pointer, x + 105, y + 65, lambda: moved(50, 30))
        pointer.release()
        after = still(lambda: self.geometry(wid), "the window to stop moving")
        self.assertGreater(after["X"], before["X"] + 50)
        self.assertGreater(after["Y"], before["Y"] + 30)
        # Once the pointer moves in the window again the move has ended: its end is
        # kept at once, not only when the program closes.
        subprocess.run(["xdotool", "mousemove_relative", "3", "3"], env=self.env)

        def kept():
            data = self.read_window_json()
            return data and (data["x"], data["y"]) == (after["X"], after["Y"])

        watch(kept, timeout=5)
        data = self.read_window_json()
        self.assertEqual((data["x"], data["y"]), (after["X"], after["Y"]))
        self.assertIsNone(first.proc.poll())

    def test_a_killed_run_is_reported_unclean_at_the_next_start(self):
        first = self.start()
        self.wait_ready(first)
        os.kill(first.proc.pid, signal.SIGKILL)
        first.proc.wait()
        again = self.start()
        self.wait_ready(again)
        with open(os.path.join(self.appdata, "Zavrin", "Diagnostics", "pending.json")) as f:
            self.assertEqual(json.load(f)["kind"], "unclean")
        # The killed copy left its socket behind; the new copy listens in its place.
        second = subprocess.run([BIN, self.tmp], env=self.env, capture_output=True, timeout=10)
        self.assertEqual(second.returncode, 0)
        self.assertIn("second launch: handed 1 argument(s)", second.stderr.decode())

    def test_a_start_while_the_running_copy_has_no_window_yet_waits_then_runs(self):
        # Learn the lock's name from a first run, then hold it as a copy that is still
        # starting would: locked, but nothing listening yet.
        first = self.start()
        self.wait_ready(first)
        locks = [n for n in os.listdir(self.runtime) if n.endswith(".lock")]
        self.assertEqual(len(locks), 1, os.listdir(self.runtime))
        os.kill(first.proc.pid, signal.SIGTERM)
        first.proc.wait(timeout=10)
        import fcntl
        with open(os.path.join(self.runtime, locks[0]), "a") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            t0 = time.monotonic()
            late = self.start(["/tmp"])
            self.window_of(late)  # without the lock it never listens for a second start
            waited = time.monotonic() - t0
        self.assertGreater(waited, 4.5, "it did not look for the running copy's window for about 5 s")
        self.assertLess(waited, 15)
        self.assertIsNone(late.proc.poll())
        self.assertFalse(late.has_line("second launch"))

    def test_files_dragged_over_the_drop_zone_light_it_up(self):
        self.remember_me()
        first = self.start()
        self.wait_ready(first)
        wid = self.press_enter(first)
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=self.env)
        idle = self.still_screenshot(wid)
        xdnd_send(self.display, int(wid), ["XdndEnter", "XdndPosition"])
        hovered = self.screenshot_when(wid, lambda shot: shot != idle)
        xdnd_send(self.display, int(wid), ["XdndLeave"])
        left = self.screenshot_when(wid, lambda shot: shot == idle)
        self.assertNotEqual(idle, hovered, "the drag over the window was not shown")
        self.assertEqual(idle, left, "the drop zone stayed lit after the drag left")

    def test_a_folder_dropped_on_the_window_is_read(self):
        self.remember_me()
        first = self.start()
        self.wait_ready(first)
        wid = self.press_enter(first)
        album = os.path.join(self.tmp, "dropped album")
        os.makedirs(album)
        for n in ("01 A.wav", "02 B.wav"):
            write_wav(os.path.join(album, n))
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                             capture_output=True, text=True).stdout
        g = dict(l.split("=") for l in geo.split())
        uri = "file://" + album.replace(" ", "%20")
        self.assertTrue(xdnd_drop(self.display, int(wid), int(g["X"]) + 600, int(g["Y"]) + 300, [uri]))
        self.assertRegex(first.wait_line("time: read "), r"^time: read 2 files in \d+ ms$")

    def test_an_idle_loop_sleeps(self):
        self.remember_me()
        first = self.start()
        self.wait_ready(first)
        self.press_enter(first)  # the drop zone: nothing focused, nothing scheduled

        def switches():
            with open(f"/proc/{first.proc.pid}/task/{first.proc.pid}/status") as f:
                fields = dict(l.split(":", 1) for l in f if ":" in l)
            return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])

        # The drop zone has come in once the UI thread has not woken for half a second.
        still(switches, "the UI thread to settle", timeout=20, every=0.5)
        before = switches()
        # The idling measured: how often the thread wakes in these 3 s is the result.
        time.sleep(3.0)
        woke = switches() - before
        # A loop that polled, or redrew on a timer, would switch hundreds of times.
        self.assertLessEqual(woke, 10, f"the UI thread woke {woke} times in 3 s of idling")


if __name__ == "__main__":
    unittest.main(verbosity=2)
