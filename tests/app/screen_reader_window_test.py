"""The window as a screen reader reads it: the real program under X with a private
session bus and its own AT-SPI registry, its tree read and driven through pyatspi
(AT-SPI's own client library) as Orca would.

One run walks name → drop → edit → save with what a reader sees and does: the first
screen's frame, entry and button; typed text in the entry; Enter to the drop zone;
"Choose files" pressed through its action (a stub zenity answers with four songs);
the list's items named as the rows read, renamed as their fixes are revealed; a track picked
through its item's action, the card's entries arriving; the focus moved by Tab with
a focus event per step; the title replaced through the editable text; the toast
spoken; the save button's name through "Saving…" to "Saved"; the About sheet a
dialog whose "Close" action closes it. Then the program starts without a registry
(a session bus without one, and a session bus that is not there) as it always has."""
import os
import shutil
import subprocess
import sys
import time
import unittest
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from xdisplay import PrivateDisplayTest  # noqa: E402
from app_window import Window  # noqa: E402
from program import Program, private_user, stop_all, test_failed  # noqa: E402

BIN = os.environ.get("ZAVRIN_BIN", "")
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
OWN_BUS = "ZAVRIN_TEST_PRIVATE_BUS"

STUB_ZENITY = r"""#!/bin/sh
for a in "$@"; do
  if [ "$a" = "--file-selection" ]; then
    if [ -s "$STUB_DIR/answer" ]; then cat "$STUB_DIR/answer"; exit 0; fi
    exit 1
  fi
done
exit 1
"""

SONGS = [
    # file name, title as read
    ("01 Night Drive.flac", "Night Drive ft. Bo Lane"),
    ("02 Slow Water.flac", "SLOW WATER"),
    ("03 Paper Moon.wav", "Paper Moon_final"),
    ("04 Last Light.flac", "Last Light (Explicit)"),
]
# The rows once the fixes are revealed, as the window draws them.
ROWS = ["1. Night Drive (feat. Bo Lane), 0:01", "2. Slow Water, 0:01", "3. Paper Moon, 0:01",
        "4. Last Light, 0:01, explicit"]


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def bus_has(name, env):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
                         env=env, capture_output=True, text=True, timeout=10)
    return "true" in out.stdout


class ScreenReader:
    """pyatspi on this process's session bus, with the events it heard."""

    def __init__(self):
        warnings.filterwarnings("ignore", category=DeprecationWarning)  # pyatspi's own calls
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        kinds = ["object:state-changed:focused", "object:state-changed:showing", "object:text-changed:insert",
                 "object:text-changed:delete", "object:children-changed", "object:property-change:accessible-name",
                 "object:selection-changed", "object:text-caret-moved"]
        pyatspi.Registry.registerEventListener(self._heard, *kinds)

    def _heard(self, event):
        try:
            role, name = event.source.getRole(), event.source.name
        except Exception:  # the source is gone already
            role, name = None, None
        data = event.any_data
        if hasattr(data, "getRole"):  # a child that came or went: kept as its role and name
            try:
                data = (data.getRole(), data.name)
            except Exception:
                data = None
        self.events.append((event.type, role, name, event.detail1, data))

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, what, check, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            try:
                got = check()
            except Exception:  # an object went away between two calls: look again
                got = None
            if got:
                return got
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}")
            time.sleep(0.03)

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == "Zavrin":
                return a
        return None

    def walk(self, node):
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from self.walk(child)

    def find(self, root, role, name=None, prefix=None):
        for n in self.walk(root):
            if n.getRole() == role and (name is None or n.name == name) and \
                    (prefix is None or n.name.startswith(prefix)):
                return n
        return None

    def all(self, root, role):
        return [n for n in self.walk(root) if n.getRole() == role]

    def since(self, mark, kind):
        return [e for e in self.events[mark:] if e[0].startswith(kind)]


class ScreenReaderWindow(PrivateDisplayTest):
    zavrin_bin = BIN
    tools = ("ffmpeg", "xdotool", "gdbus", LAUNCHER)

    def setUp(self):
        self.tmp, dirs, env = private_user("zavrin-reader-", self.display)
        self.stubs = os.path.join(self.tmp, "stubs")
        os.makedirs(self.stubs, mode=0o700)
        zenity = os.path.join(self.stubs, "zenity")
        with open(zenity, "w") as f:
            f.write(STUB_ZENITY)
        os.chmod(zenity, 0o755)
        self.env = dict(env, STUB_DIR=self.stubs, PATH=self.stubs + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        self.running = []  # programs
        self.helpers = []  # the buses and the registry this test started

    def tearDown(self):
        stop_all(self.running, test_failed(self))
        for p in self.helpers:
            p.kill()
            p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, env):
        p = Program(BIN, env)
        self.running.append(p)
        return p, Window(env, p.proc.pid)

    def make_songs(self):
        folder = os.path.join(self.tmp, "Glass Hours")
        os.makedirs(folder)
        for i, (name, title) in enumerate(SONGS):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            f"sine=frequency={440 + 110 * i}:duration=1", "-ac", "2", "-ar", "44100",
                            "-metadata", f"title={title}", "-metadata", "artist=Mira Lune",
                            "-metadata", "album=Glass Hours", "-metadata", f"track={i + 1}",
                            "-metadata", "date=2024", os.path.join(folder, name)], check=True, timeout=60)
        with open(os.path.join(self.stubs, "answer"), "w") as f:
            f.write("".join(os.path.join(folder, name) + "\n" for name, _ in SONGS))

    def test_a_reader_names_drops_edits_and_saves(self):
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(launcher)
        deadline = time.monotonic() + 20
        while not bus_has("org.a11y.Bus", self.env):
            self.assertLess(time.monotonic(), deadline, "the AT-SPI bus did not come up")
            time.sleep(0.05)
        self.make_songs()
        reader = ScreenReader()
        prog, win = self.start(self.env)
        prog.wait_line("accessibility: the window is told to screen readers")
        R = reader.pyatspi

        # The first screen: the application, its frame, the name entry and "Continue".
        app = reader.wait("the program on the desktop", lambda: (a := reader.app()) and a.childCount and a)
        self.assertEqual(app.get_toolkit_name(), "Zavrin")
        frame = app.getChildAtIndex(0)
        self.assertEqual((frame.getRole(), frame.name), (R.ROLE_FRAME, "Zavrin"))
        names = [(n.getRole(), n.name) for n in reader.walk(frame)][1:]
        self.assertEqual(names[:6], [(R.ROLE_PUSH_BUTTON, "Menu"), (R.ROLE_PUSH_BUTTON, "Minimize"),
                                     (R.ROLE_PUSH_BUTTON, "Maximize"), (R.ROLE_PUSH_BUTTON, "Close"),
                                     (R.ROLE_ENTRY, "Who\u2019s releasing?"), (R.ROLE_PUSH_BUTTON, "Continue")])
        entry = reader.find(frame, R.ROLE_ENTRY, "Who\u2019s releasing?")
        self.assertTrue(entry.getState().contains(R.STATE_FOCUSED))
        self.assertTrue(entry.getState().contains(R.STATE_EDITABLE))

        # Typing shows in the entry's text, with the caret after it.
        mark = len(reader.events)
        win.type("Mira Lune")
        reader.wait("the typed name in the entry", lambda: entry.queryText().getText(0, -1) == "Mira Lune")
        self.assertEqual(entry.queryText().caretOffset, len("Mira Lune"))
        reader.wait("the typed text told", lambda: "".join(
            e[4] for e in reader.since(mark, "object:text-changed:insert") if e[2] == entry.name) == "Mira Lune")
        self.assertTrue(reader.find(frame, R.ROLE_PUSH_BUTTON, "Continue").getState().contains(R.STATE_ENABLED))

        # Enter leads to the drop zone; its button carries the hint as description.
        win.keys("Return")
        choose = reader.wait("the drop zone", lambda: reader.find(frame, R.ROLE_PUSH_BUTTON, "Choose files"))
        self.assertEqual(choose.description, "Songs or a folder. WAV, AIFF, FLAC, MP3, M4A.")
        self.assertIsNone(reader.find(frame, R.ROLE_ENTRY))

        # "Choose files" through its action; the four songs come in as the list's items.
        action = choose.queryAction()
        self.assertEqual(action.getName(0), "press")
        mark = len(reader.events)
        action.doAction(0)
        tracks = reader.wait("the list of four tracks",
                             lambda: (l := reader.find(frame, R.ROLE_LIST, "Tracks")) and
                             len(reader.all(l, R.ROLE_LIST_ITEM)) == 4 and l)
        reader.wait("the fixes revealed", lambda: [i.name for i in reader.all(tracks, R.ROLE_LIST_ITEM)] == ROWS,
                    timeout=60)
        # Each row came in with its fix pending and was renamed as its fix was revealed
        # (told by the program whenever the reader gets to hear it).
        reader.wait("each row renamed by its fix", lambda: set(ROWS) <= {
            e[2] for e in reader.since(mark, "object:property-change:accessible-name") if e[1] == R.ROLE_LIST_ITEM})
        reader.wait("the list told as a new child", lambda: (R.ROLE_LIST, "Tracks") in
                    [e[4] for e in reader.since(mark, "object:children-changed:add")])

        # The fixes' toast is told politely.
        toast = reader.wait("the toast spoken", lambda: next(
            (e for e in reader.since(mark, "object:state-changed:showing")
             if e[1] == R.ROLE_NOTIFICATION and e[2] and e[2].startswith("Fixed ")), None))
        note = reader.find(frame, R.ROLE_NOTIFICATION, toast[2])
        if note is not None:
            self.assertIn("live:polite", note.getAttributes())

        # A track picked through its item's action: selected, and the card's entries come.
        row = reader.all(tracks, R.ROLE_LIST_ITEM)[0]
        self.assertEqual(row.queryAction().getName(0), "select")
        mark = len(reader.events)
        row.queryAction().doAction(0)
        reader.wait("the first track selected", lambda: row.getState().contains(R.STATE_SELECTED))
        title = reader.wait("the card's title entry", lambda: reader.find(frame, R.ROLE_ENTRY, "Give it a title"))
        self.assertEqual(title.queryText().getText(0, -1), "Night Drive")
        entries = [e.name for e in reader.all(frame, R.ROLE_ENTRY)]
        self.assertGreaterEqual(len(entries), 4, entries)
        # Every object of the editor has a role, and every control a name to speak.
        nodes = list(reader.walk(frame))
        self.assertEqual([n.name for n in nodes if n.getRole() in (R.ROLE_INVALID, R.ROLE_UNKNOWN)], [])
        controls = (R.ROLE_PUSH_BUTTON, R.ROLE_TOGGLE_BUTTON, R.ROLE_ENTRY, R.ROLE_LIST_ITEM, R.ROLE_MENU_ITEM,
                    R.ROLE_LABEL, R.ROLE_IMAGE)
        self.assertEqual([n.getRoleName() for n in nodes if n.getRole() in controls and not n.name], [])
        reader.wait("the list's selection told", lambda: reader.since(mark, "object:selection-changed"))
        reader.wait("the card's title entry told as a new child", lambda: (R.ROLE_ENTRY, "Give it a title") in
                    [e[4] for e in reader.since(mark, "object:children-changed:add")])

        # The focus moved into the title by a reader, then by Tab: one focus event a step.
        mark = len(reader.events)
        title.queryComponent().grabFocus()
        reader.wait("the title focused", lambda: title.getState().contains(R.STATE_FOCUSED))
        def gained():
            return [e[2] for e in reader.since(mark, "object:state-changed:focused") if e[3] == 1]
        reader.wait("the focus event of the title", lambda: len(gained()) >= 1)
        for step in range(1, 4):
            win.keys("Tab")
            reader.wait(f"the focus event of Tab {step}", lambda: len(gained()) >= step + 1)
        self.assertEqual(gained(), entries[:4])

        # The title replaced through the editable text; the row reads the new title.
        mark = len(reader.events)
        title.queryEditableText().setTextContents("Night Drive Remix")
        reader.wait("the new title in the row",
                    lambda: reader.all(tracks, R.ROLE_LIST_ITEM)[0].name.startswith("1. Night Drive Remix (feat."))
        self.assertEqual(title.queryText().getText(0, -1), "Night Drive Remix")

        # Saving: the button's name follows its label to "Saved".
        save = reader.find(frame, R.ROLE_PUSH_BUTTON, "Save")
        self.assertIsNotNone(save, [n.name for n in reader.all(frame, R.ROLE_PUSH_BUTTON)])
        mark = len(reader.events)
        save.queryAction().doAction(0)
        def said():
            # The name the event carries: by the time the event is read here, the
            # button itself may already say what came after.
            return [e[4] if isinstance(e[4], str) else e[2]
                    for e in reader.since(mark, "object:property-change:accessible-name")
                    if e[1] == R.ROLE_PUSH_BUTTON]
        reader.wait("the save told done", lambda: "Saved" in said(), timeout=60)
        self.assertTrue(any(n and n.startswith("Saving ") for n in said()), said())
        self.assertIsNotNone(reader.find(frame, R.ROLE_PUSH_BUTTON, "Saved"))

        # The About sheet through the menu: a dialog with its buttons; "Close" closes it.
        reader.find(frame, R.ROLE_PUSH_BUTTON, "Menu").queryAction().doAction(0)
        menu = reader.wait("the menu", lambda: reader.find(frame, R.ROLE_MENU))
        items = [i.name for i in reader.all(menu, R.ROLE_MENU_ITEM)]
        self.assertEqual(items[-1], "About Zavrin")
        reader.find(menu, R.ROLE_MENU_ITEM, "About Zavrin").queryAction().doAction(0)
        dialog = reader.wait("the About sheet", lambda: reader.find(frame, R.ROLE_DIALOG))
        self.assertEqual(dialog.name, "Zavrin")
        self.assertTrue(dialog.description.startswith("Version "))
        buttons = [b.name for b in reader.all(dialog, R.ROLE_PUSH_BUTTON)]
        self.assertEqual(buttons[0], "Close")
        self.assertIn("Support", buttons)
        self.assertIn("Licenses", buttons)
        self.assertIsNone(reader.find(frame, R.ROLE_MENU))
        self.assertEqual(dialog.queryAction().getName(0), "Close")
        dialog.queryAction().doAction(0)
        reader.wait("the sheet closed", lambda: reader.find(frame, R.ROLE_DIALOG) is None)

    def test_without_a_registry_the_program_starts_as_ever(self):
        # A session bus with no registry on it, then a session bus named that is not
        # there (an unnamed one would be launched through the X server by libdbus).
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.helpers.append(bus)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        self.assertTrue(address)
        gone = "unix:path=" + os.path.join(self.tmp, "no-bus-here")
        cases = [("no AT-SPI registry on the session bus", dict(self.env, DBUS_SESSION_BUS_ADDRESS=address)),
                 ("the session bus does not answer", dict(self.env, DBUS_SESSION_BUS_ADDRESS=gone))]
        for why, env in cases:
            with self.subTest(why):
                prog, win = self.start(env)
                prog.wait_line(f"accessibility: not exposed, {why}")
                prog.wait_line("time: first frame")
                win.type("Ann")
                win.keys("Return")
                # The name was taken: the program works as it does without readers.
                state = os.path.join(env["APPDATA"], "Zavrin", "state.json")
                deadline = time.monotonic() + 20
                while not (os.path.exists(state) and "Ann" in read_text(state)):
                    self.assertLess(time.monotonic(), deadline, "the name was not kept")
                    time.sleep(0.05)
                prog.stop()
                self.running.remove(prog)


if __name__ == "__main__":
    if os.environ.get(OWN_BUS) != "1":
        # A session bus of the test's own, so the registry and the program meet on it
        # and nothing of the machine's desktop is reached.
        env = dict(os.environ, **{OWN_BUS: "1"})
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)], env)
    unittest.main()
