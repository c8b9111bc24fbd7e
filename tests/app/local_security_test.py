"""The real program among hostile local files and values: a runtime folder others can
write to (with someone's listener and lock in it), a listener of another user standing
as the running copy, a lock file planted as a link, a FIFO and device links in the
app-data folder, and empty or relative folder variables.

In each case the program starts normally, with its own window, says in its log why it
did what it did, and gives nothing away. Cases that need a second user run that user's
listener through setpriv and are skipped (with the reason) when not run as root."""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from program import Program, private_user, window_of  # noqa: E402
from waits import wait_for  # noqa: E402
from xdisplay import start_private_display, stop_private_display  # noqa: E402

BIN = os.environ.get("ZAVRIN_BIN", "")
BUILD = os.environ.get("ZAVRIN_BUILD_DIR", "")
OTHER_UID = 65534

# Listens on a socket as whoever runs it, holding a lock file when one is named:
# every connection's bytes go to OUT (appended), each answered with the byte 1 once
# a frame's worth has come, as a running copy would.
LISTENER = r"""
import fcntl, os, socket, sys
sock, out, ready = sys.argv[1], sys.argv[2], sys.argv[3]
lock = sys.argv[4] if len(sys.argv) > 4 else ""
if lock:
    held = open(lock, "a")
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
s = socket.socket(socket.AF_UNIX)
s.bind(sock)
os.chmod(sock, 0o777)
s.listen(8)
open(ready, "w").close()
while True:
    c, _ = s.accept()
    c.settimeout(3)
    data = b""
    try:
        while True:
            b = c.recv(65536)
            if not b:
                break
            data += b
            if len(data) >= 8:
                c.send(b"\x01")
    except OSError:
        pass
    c.close()
    with open(out, "ab") as f:
        f.write(b"connection:" + data + b"\n")
"""


def app_id():
    with open(os.path.join(BUILD, "generated", "util", "build_settings.h")) as f:
        prefix = re.search(r'maker_prefix = "([^"]*)"', f.read()).group(1)
    return prefix + ".zavrin"


class LocalSecurity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("ZAVRIN_BIN is not built")
        cls.display, cls.owned = start_private_display()
        cls.id = app_id()
        # Where a start falls back to when $XDG_RUNTIME_DIR is refused.
        cls.fallback = "/tmp/%s-%d" % (cls.id, os.getuid())
        cls.fallback_was_there = os.path.exists(cls.fallback)

    @classmethod
    def tearDownClass(cls):
        stop_private_display(cls.owned)
        if not cls.fallback_was_there:
            shutil.rmtree(cls.fallback, ignore_errors=True)

    def setUp(self):
        self.tmp, dirs, self.env = private_user("zavrin-local-", self.display)
        os.chmod(self.tmp, 0o755)  # another user's listener reaches its folder inside
        self.appdata, self.runtime, self.home = dirs["appdata"], dirs["run"], dirs["home"]
        self.copies = []
        self.listeners = []

    def tearDown(self):
        for c in self.copies:
            c.stop()
        for p in self.listeners:
            if p.poll() is None:
                p.kill()
            p.wait()
            p.stderr.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, args=(), env=None, cwd=None):
        c = Program([BIN, *args], env or self.env, cwd or "/")
        self.copies.append(c)
        return c

    def window_of(self, copy, timeout=30.0):
        return window_of(copy, self.env, timeout)

    def end(self, copy):
        os.kill(copy.proc.pid, signal.SIGTERM)
        self.assertEqual(copy.proc.wait(timeout=15), 0)

    def log_text(self, appdata=None):
        path = os.path.join(appdata or self.appdata, "Zavrin", "Diagnostics", "zavrin.log")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def assert_logged(self, note, msg=None):
        """The note is in the log, as the log writes it: its kind, two blanks, its text."""
        kind, text = note.split(": ", 1)
        self.assertIn(" %s  %s\n" % (kind, text), self.log_text(), msg)

    def listener(self, folder, sock, lock="", as_other=False):
        """Starts LISTENER with its socket at `sock` (its files in `folder`); as the
        other user through setpriv when asked. Returns the file of what it got."""
        out = os.path.join(folder, "got")
        ready = os.path.join(folder, "ready")
        argv = ["/usr/bin/python3", "-c", LISTENER, sock, out, ready] + ([lock] if lock else [])
        if as_other:
            argv = ["setpriv", "--reuid=%d" % OTHER_UID, "--regid=%d" % OTHER_UID, "--clear-groups"] + argv
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.listeners.append(p)
        wait_for("the listener", lambda: os.path.exists(ready) or p.poll() is not None, 15)
        if p.poll() is not None:
            self.fail("the listener did not start: " + p.stderr.read().decode())
        return out

    def other_user_ok(self):
        if os.geteuid() != 0:
            return "needs root to run a listener as another user (setpriv)"
        if not shutil.which("setpriv"):
            return "setpriv is not installed"
        return None

    def test_a_runtime_folder_others_can_write_to_is_not_used(self):
        # Like /tmp: anyone may make the lock and the socket there. Someone has: their
        # listener holds the lock and would take every start's paths.
        open_dir = os.path.join(self.tmp, "open")
        os.makedirs(open_dir)
        os.chmod(open_dir, 0o1777)
        as_other = self.other_user_ok() is None
        if as_other:
            os.chown(open_dir, OTHER_UID, OTHER_UID)
        theirs = os.path.join(self.tmp, "theirs")
        os.makedirs(theirs)
        os.chmod(theirs, 0o777)
        got = self.listener(theirs, os.path.join(open_dir, self.id + ".sock"),
                            lock=os.path.join(open_dir, self.id + ".lock"), as_other=as_other)
        env = dict(self.env, XDG_RUNTIME_DIR=open_dir)
        album = os.path.join(self.tmp, "Unreleased Album")
        os.makedirs(album)

        first = self.start([album], env=env)
        self.window_of(first)
        reason = "owner" if as_other else "mode"
        line = first.wait_line("instance: $XDG_RUNTIME_DIR (%s) is not a private folder of this user: " % open_dir)
        self.assertTrue(line.endswith("; using " + self.fallback), line)
        if not as_other:
            self.assertIn("others can use it (mode 1777)", line, reason)
        self.assert_logged(line, "the reason did not reach the log")
        # A second start hands over to the real running copy, in the private folder.
        second = subprocess.run([BIN, album], env=env, capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr.decode())
        self.assertIn("second launch: handed 1 argument(s) to the running copy", second.stderr.decode())
        self.assertFalse(os.path.exists(got) and os.path.getsize(got) > 0,
                         "the listener in the open folder was reached")
        self.end(first)

    def test_a_listener_of_another_user_is_given_nothing(self):
        skip = self.other_user_ok()
        if skip:
            self.skipTest(skip)
        # The running copy's lock is held; its socket is another user's listener.
        theirs = os.path.join(self.tmp, "theirs")
        os.makedirs(theirs)
        os.chown(theirs, OTHER_UID, OTHER_UID)
        got = self.listener(theirs, os.path.join(theirs, "s.sock"), as_other=True)
        sock = os.path.join(self.runtime, self.id + ".sock")
        os.rename(os.path.join(theirs, "s.sock"), sock)
        import fcntl
        with open(os.path.join(self.runtime, self.id + ".lock"), "a") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            secret = os.path.join(self.tmp, "Unreleased Album")
            os.makedirs(secret)
            copy = self.start([secret])
            self.window_of(copy)
            line = copy.wait_line("instance: the hand-over socket %s is not ours (user %d listens on it)"
                                  % (sock, OTHER_UID))
            self.assertTrue(line.endswith("; starting on our own"), line)
            self.assert_logged(line)
            self.assertFalse(copy.has_line("second launch"))
        with open(got, "rb") as f:
            records = f.read()
        self.assertEqual(records, b"connection:\n", "the other user's listener was sent the paths")
        self.end(copy)

    def test_a_planted_lock_file_is_refused_and_said_in_the_log(self):
        target = os.path.join(self.tmp, "target")
        with open(target, "w") as f:
            f.write("keep")
        os.symlink(target, os.path.join(self.runtime, self.id + ".lock"))
        copy = self.start()
        self.window_of(copy)
        lock = os.path.join(self.runtime, self.id + ".lock")
        line = copy.wait_line("instance: the lock file %s is a link" % lock)
        self.assertTrue(line.endswith("; running without single-copy protection"), line)
        self.assert_logged(line, "the lock's failure was not logged once the log was open")
        with open(target) as f:
            self.assertEqual(f.read(), "keep")
        self.end(copy)

    def test_hostile_files_in_the_app_data_folder(self):
        zavrin = os.path.join(self.appdata, "Zavrin")
        diag = os.path.join(zavrin, "Diagnostics")
        os.makedirs(diag, mode=0o755)
        os.chmod(diag, 0o755)  # as an older version left it
        os.mkfifo(os.path.join(zavrin, "window.json"))
        os.symlink("/dev/zero", os.path.join(diag, "running.json"))
        victim = os.path.join(self.tmp, "victim.txt")
        with open(victim, "w") as f:
            f.write("precious")
        os.symlink(victim, os.path.join(diag, "pending.json"))

        copy = self.start()
        self.window_of(copy)
        copy.wait_line("window: window.json left unread, the window opens at its defaults: it is not a regular file")
        copy.wait_line("diag: running.json left unread: it is a link")
        copy.wait_line("diag: pending.json left unread: it is a link")
        with open(victim) as f:
            self.assertEqual(f.read(), "precious")
        running = os.path.join(diag, "running.json")
        st = os.lstat(running)
        self.assertTrue(stat.S_ISREG(st.st_mode), "running.json is still the planted link")
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(diag).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(diag, "zavrin.log")).st_mode), 0o600)
        self.end(copy)
        # The placement written at the close replaced the FIFO with a file of its own.
        st = os.lstat(os.path.join(zavrin, "window.json"))
        self.assertTrue(stat.S_ISREG(st.st_mode))
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)

    def test_empty_and_relative_folder_variables_are_passed_over(self):
        work = os.path.join(self.tmp, "work")
        os.makedirs(work)
        for appdata, config in (("", "cfg"), ("data", "")):
            with self.subTest(APPDATA=appdata, XDG_CONFIG_HOME=config):
                env = dict(self.env, APPDATA=appdata, XDG_CONFIG_HOME=config)
                copy = self.start(env=env, cwd=work)
                self.window_of(copy)
                log = os.path.join(self.home, ".config", "Zavrin", "Diagnostics", "zavrin.log")
                wait_for("the log in the home folder", lambda: os.path.exists(log))
                self.end(copy)
                self.assertEqual(os.listdir(work), [], "the app data went into the working folder")
                shutil.rmtree(os.path.join(self.home, ".config"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
