"""The packages as a user gets them, end to end: scripts/package.sh builds a Release
twice in one folder (version A, then B), and this test checks what it wrote.

- The .deb: its dependencies (from dpkg-shlibdeps) and files; installed and removed
  for real when run as root on a machine without a zavrin package.
- What is installed: desktop-file-validate, appstreamcli validate --no-net, every
  icon size, Licenses.txt naming every library the program links.
- The .run: installed with /S into a temporary HOME; the installed program starts
  from its desktop entry's Exec line (first frame in its log) with the source and
  build folders hidden (an empty file system mounted over each); ldd finds every
  library in the install or the base set; the About sheet's Licenses opens the
  installed Licenses.txt (xdg-open stubbed).
- Updates, for real: installed A finds B on a feed served from 127.0.0.1, downloads
  and verifies it; closing its window runs B's installer (--updated /S); then
  zavrin --version says B, A's files are gone, the desktop entry stays and the
  Updates folder is empty. A .run with one byte changed, and a feed and .run
  signed with another key, are refused, and A stays installed and working.
- uninstall leaves nothing of Zavrin under HOME.

Environment: ZAVRIN_SOURCE_DIR (the checkout), ZAVRIN_PACKAGE_BUILD (the Release
build folder it may reuse), ZAVRIN_BUILD_DIR (the test build, hidden as well).
With ZAVRIN_SCREENSHOT_DIR set, screenshots of the installed program are kept."""
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from app_window import CLOSE_BUTTON, Program, Window, licenses_link, sheet_shown, still_frame, wait_for  # noqa: E402
from xdisplay import start_private_display, stop_private_display  # noqa: E402
from program import stop_all, stub_calls, test_failed  # noqa: E402

SOURCE = os.path.realpath(os.environ.get("ZAVRIN_SOURCE_DIR", os.path.join(HERE, "..", "..")))
BUILD = os.path.realpath(os.environ.get("ZAVRIN_PACKAGE_BUILD", os.path.join(SOURCE, "build-package")))
TEST_BUILD = os.environ.get("ZAVRIN_BUILD_DIR", "")
APP_ID = "app.zavrin.zavrin"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]

STUB_ZENITY = """#!/bin/sh
# Every dialog is answered with its dismiss button ("Later" for an update).
printf '%s\\n' "$*" >> "$STUB_DIR/zenity.calls"
exit 1
"""
STUB_XDG_OPEN = """#!/bin/sh
printf '%s\\n' "$1" >> "$STUB_DIR/xdg-open.calls"
"""


def run(argv, **kw):
    kw.setdefault("capture_output", True)
    kw.setdefault("text", True)
    kw.setdefault("timeout", 600)
    return subprocess.run(argv, **kw)


def default_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r'set\(ZAVRIN_VERSION "([0-9.]+)"', f.read()).group(1)


def files_under(root):
    out = []
    for d, dirs, files in os.walk(root):
        out += [os.path.join(d, n) for n in dirs + files]
    return sorted(out)


class Feed:
    """A folder served over HTTP on 127.0.0.1, as the update feed."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.base = f"http://127.0.0.1:{self.server.server_port}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def hiding_command(probe):
    """The command prefix that runs a program with folders hidden behind empty file
    systems (root: a mount namespace; others: a user namespace too), or None. It is
    tried on `probe`, in a namespace of its own."""
    for prefix in (["unshare", "--mount", "--propagation", "private"],
                   ["unshare", "--mount", "--map-root-user", "--propagation", "private"]):
        attempt = run(prefix + ["mount", "-t", "tmpfs", "none", probe], timeout=30)
        if attempt.returncode == 0:
            return prefix
    return None


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("makeself", "dpkg-deb", "desktop-file-validate", "appstreamcli", "rsvg-convert", "patchelf",
                     "xdotool", "import", "openssl"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is not installed (scripts/install-deps.sh installs it)")
        cls.tmp = tempfile.mkdtemp(prefix="zavrin-package-")
        for hidden in (SOURCE, BUILD):
            if os.path.realpath(cls.tmp).startswith(hidden + os.sep):
                raise AssertionError("the temporary folder lies inside the folders the test hides")
        # One key for the builds of this folder, so that B's build changes only the version.
        os.makedirs(BUILD, exist_ok=True)
        cls.key = os.path.join(BUILD, "package-test-signing-key.pem")
        if not os.path.exists(cls.key):
            run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", cls.key], check=True)
        cls.other_key = os.path.join(cls.tmp, "other-key.pem")
        run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", cls.other_key], check=True)
        a = default_version()
        major, minor, patch = (int(x) for x in a.split("."))
        cls.version_a, cls.version_b = a, f"{major}.{minor}.{patch + 1}"
        cls.dist_a = os.path.join(cls.tmp, "dist-a")
        cls.dist_b = os.path.join(cls.tmp, "dist-b")
        cls.times = {}
        for version, dist in ((cls.version_a, cls.dist_a), (cls.version_b, cls.dist_b)):
            t0 = time.monotonic()
            r = run(["bash", os.path.join(SOURCE, "scripts", "package.sh"), "--version", version, "--dist", dist,
                     "--build", BUILD], env=dict(os.environ, ZAVRIN_SIGNING_KEY=cls.key), timeout=3000)
            if r.returncode != 0:
                raise AssertionError(f"package.sh --version {version} failed:\n{r.stdout[-6000:]}\n{r.stderr[-6000:]}")
            cls.times[f"package {version}"] = time.monotonic() - t0
        cls.display, cls.owned = start_private_display()
        cls.hide = hiding_command(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        stop_private_display(cls.owned)
        shutil.rmtree(cls.tmp, ignore_errors=True)
        for name, seconds in cls.times.items():
            sys.stderr.write(f"time: {name} {seconds:.1f} s\n")

    def setUp(self):
        self.running = []
        self.home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        self.stubs = os.path.join(self.home, "..", os.path.basename(self.home) + "-stubs")
        os.makedirs(self.stubs)
        for name, text in (("zenity", STUB_ZENITY), ("xdg-open", STUB_XDG_OPEN)):
            path = os.path.join(self.stubs, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.runtime = tempfile.mkdtemp(prefix="run-", dir=self.tmp)
        self.installer_tmp = tempfile.mkdtemp(prefix="tmp-", dir=self.tmp)
        self.env = {"HOME": self.home, "PATH": self.stubs + ":/usr/local/bin:/usr/bin:/bin", "DISPLAY": self.display,
                    "XDG_RUNTIME_DIR": self.runtime, "TMPDIR": self.installer_tmp, "STUB_DIR": self.stubs,
                    "LANG": "C.UTF-8",
                    # A desktop session names its bus; without one libdbus would launch a
                    # bus of its own through X11 and leave ~/.dbus behind in this HOME.
                    "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.tmp, "no-session-bus")}
        self.prefix = os.path.join(self.home, ".local", "opt", "zavrin")
        self.updates = os.path.join(self.home, ".config", "Zavrin", "Updates")

    def tearDown(self):
        failed = test_failed(self)
        stop_all(self.running, failed)

    # Helpers.
    def install(self, dist, version, *args):
        t0 = time.monotonic()
        r = run([os.path.join(dist, f"Zavrin-{version}.run"), *args], env=self.env, stdin=subprocess.DEVNULL)
        self.times.setdefault(f"install {version} with {' '.join(args)}", time.monotonic() - t0)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(os.listdir(self.installer_tmp), [], "the installer left its unpacked files")
        return r

    def installed_version(self):
        r = run([os.path.join(self.home, ".local", "bin", "zavrin"), "--version"], env=self.env)
        return r.stdout.strip() if r.returncode == 0 else f"(failed: {r.stderr.strip()})"

    def desktop_exec(self):
        with open(os.path.join(self.home, ".local", "share", "applications", APP_ID + ".desktop")) as f:
            line = next(l for l in f if l.startswith("Exec="))
        argv = [a.strip('"') for a in line[len("Exec="):].split() if not a.startswith("%")]
        return argv

    def start(self, feed=None, hidden=False):
        env = dict(self.env, ZAVRIN_UPDATE_TEST_FEED=feed or "http://127.0.0.1:9/")
        argv = self.desktop_exec()
        if hidden:
            # The deepest first: a folder inside another is out of sight once that one is.
            folders = {SOURCE, BUILD} | ({os.path.realpath(TEST_BUILD)} if TEST_BUILD else set())
            folders = sorted((f for f in folders if os.path.isdir(f)), key=lambda f: -f.count(os.sep))
            script = ('n=$1; shift; i=0; while [ "$i" -lt "$n" ]; do mount -t tmpfs -o mode=000 hidden "$1" || exit 1; '
                      'shift; i=$((i+1)); done; exec "$@"')
            argv = self.hide + ["/bin/sh", "-c", script, "hide", str(len(folders)), *folders, *argv]
        p = Program(argv, env)
        self.running.append(p)
        return p

    def close(self, program, window):
        window.click(CLOSE_BUTTON)
        self.assertEqual(program.proc.wait(timeout=60), 0)

    def shot(self, window, name):
        if os.environ.get("ZAVRIN_SCREENSHOT_DIR"):
            os.makedirs(os.environ["ZAVRIN_SCREENSHOT_DIR"], exist_ok=True)
            window.screenshot(os.path.join(os.environ["ZAVRIN_SCREENSHOT_DIR"], f"package-{name}.png"))

    def linked_sonames(self, binary):
        out = run(["ldd", binary], check=True).stdout
        return [l.split()[0] for l in out.splitlines() if "=>" in l or l.strip().startswith("/")]

    # The checks.
    def test_deb_package(self):
        deb = os.path.join(self.dist_a, f"zavrin_{self.version_a}_amd64.deb")
        info = run(["dpkg-deb", "--info", deb], check=True).stdout
        depends = re.search(r"^ Depends: (.*)$", info, re.M)
        self.assertTrue(depends, info)
        for pkg in ("libc6", "libsdl2-2.0-0", "libcairo2", "libcurl4", "libicu72", "libssl3", "libfmt9"):
            self.assertIn(pkg + " (", depends.group(1))
        contents = run(["dpkg-deb", "--contents", deb], check=True).stdout
        names = {l.split()[-1] for l in contents.splitlines()}
        wanted = ["./usr/bin/zavrin", f"./usr/share/applications/{APP_ID}.desktop",
                  f"./usr/share/metainfo/{APP_ID}.metainfo.xml", "./usr/share/zavrin/Licenses.txt",
                  f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"]
        wanted += [f"./usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
        for w in wanted:
            self.assertIn(w, names)
        if os.geteuid() != 0 or run(["dpkg-query", "-W", "zavrin"]).returncode == 0:
            return  # installing needs root, and a machine without its own zavrin package
        try:
            r = run(["dpkg", "-i", deb], timeout=300)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(run(["/usr/bin/zavrin", "--version"]).stdout.strip(), f"Zavrin {self.version_a}")
            self.assertEqual(run(["desktop-file-validate", f"/usr/share/applications/{APP_ID}.desktop"]).stdout, "")
            with open("/usr/share/zavrin/Licenses.txt", encoding="utf-8") as f:
                text = f.read()
            for soname in self.linked_sonames("/usr/bin/zavrin"):
                self.assertIn(os.path.basename(soname), text)
        finally:
            r = run(["dpkg", "--purge", "zavrin"], timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        for w in wanted:
            self.assertFalse(os.path.exists(w[1:]), f"{w[1:]} stayed after the package was removed")

    def test_feed_and_signatures(self):
        run_name = f"Zavrin-{self.version_b}.run"
        with open(os.path.join(self.dist_b, "latest.yml"), encoding="utf-8") as f:
            feed = f.read()
        self.assertIn(f"version: {self.version_b}\n", feed)
        self.assertIn(f"  - url: {run_name}\n", feed)
        digest = run(["sh", "-c", f"openssl dgst -sha512 -binary '{self.dist_b}/{run_name}' | base64 -w0"]).stdout
        self.assertIn(f"    sha512: {digest}\n", feed)
        self.assertIn(f"    size: {os.path.getsize(os.path.join(self.dist_b, run_name))}\n", feed)
        public = os.path.join(self.tmp, "public.pem")
        run(["openssl", "pkey", "-in", self.key, "-pubout", "-out", public], check=True)
        for name in ("latest.yml", run_name):
            path = os.path.join(self.dist_b, name)
            r = run(["openssl", "pkeyutl", "-verify", "-pubin", "-inkey", public, "-rawin", "-in", path,
                     "-sigfile", path + ".sig"])
            self.assertEqual(r.returncode, 0, f"{name}: {r.stdout}{r.stderr}")

    def test_run_installer_program_and_uninstall(self):
        # Without /S and without a terminal to ask on: nothing is installed.
        r = run([os.path.join(self.dist_a, f"Zavrin-{self.version_a}.run")], env=self.env, stdin=subprocess.DEVNULL)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(files_under(self.home), [])

        self.install(self.dist_a, self.version_a, "/S")
        self.assertEqual(self.installed_version(), f"Zavrin {self.version_a}")
        usage = run([os.path.join(self.home, ".local", "bin", "zavrin"), "--help"], env=self.env)
        self.assertEqual(usage.returncode, 0)
        self.assertTrue(usage.stdout.startswith("Usage: zavrin "), usage.stdout)
        for argument in ("--help", "--version", "SONG, FOLDER"):
            self.assertIn(argument, usage.stdout)
        share = os.path.join(self.home, ".local", "share")
        desktop = os.path.join(share, "applications", APP_ID + ".desktop")
        r = run(["desktop-file-validate", desktop])
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stdout)
        r = run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        for size in ICON_SIZES:
            png = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
            out = run(["identify", "-format", "%w %h", png]).stdout
            self.assertEqual(out, f"{size} {size}", png)
        self.assertTrue(os.path.isfile(os.path.join(share, "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")))

        # Every library resolves inside the install or in the base set the README names.
        program = os.path.realpath(os.path.join(self.prefix, "current", "bin", "zavrin"))
        ldd = run(["ldd", program], check=True).stdout
        self.assertNotIn("not found", ldd)
        check = run(["/usr/bin/python3", os.path.join(SOURCE, "packaging", "bundle_libs.py"), "--check",
                     os.path.join(self.prefix, "current")])
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        with open(os.path.join(self.prefix, "current", "share", "zavrin", "Licenses.txt"), encoding="utf-8") as f:
            licences = f.read()
        for soname in self.linked_sonames(program):
            self.assertIn(os.path.basename(soname), licences, "a linked library missing from Licenses.txt")

        # Started as the menu starts it, with the source and build folders out of reach.
        if self.hide is None:
            sys.stderr.write("package: no mount namespace here: the program starts with the folders in reach\n")
        prog = self.start(hidden=self.hide is not None)
        prog.wait_line("time: first frame", timeout=60)
        win = Window(self.env, prog.proc.pid)
        self.assertEqual(win.size, (1280, 800))
        # The About sheet's Licenses opens the installed file.
        before = still_frame(win.pixels)
        self.shot(win, "first-screen")
        win.keys("F10", "Up", "Return")
        wait_for("the About sheet", lambda: sheet_shown(win.pixels(), before), timeout=10)
        about = still_frame(win.pixels)
        self.shot(win, "about")
        link = licenses_link(about)
        self.assertTrue(link, "no links on the About sheet")
        win.click(link)
        licences_path = os.path.realpath(os.path.join(self.prefix, "current", "share", "zavrin", "Licenses.txt"))
        wanted = "file://" + urllib.parse.quote(licences_path)
        wait_for("the installed Licenses.txt handed to the shell", lambda: wanted in self.stub_calls("xdg-open"))
        win.keys("Escape")
        self.close(prog, win)

        # The same folder a second time with --prefix elsewhere, then both removed:
        # uninstall leaves nothing of Zavrin under HOME (its settings stay).
        r = run([os.path.join(self.prefix, "uninstall")], env=self.env)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        left = [p for p in files_under(self.home) if not p.startswith(os.path.join(self.home, ".config"))]
        self.assertEqual(left, [])
        elsewhere = os.path.join(self.tmp, "elsewhere")
        self.install(self.dist_a, self.version_a, "--prefix", elsewhere, "/S")
        self.assertEqual(os.path.realpath(os.path.join(self.home, ".local", "bin", "zavrin")),
                         os.path.realpath(os.path.join(elsewhere, "current", "bin", "zavrin")))
        run([os.path.join(elsewhere, "uninstall")], env=self.env, check=True)
        self.assertFalse(os.path.exists(elsewhere))
        left = [p for p in files_under(self.home) if not p.startswith(os.path.join(self.home, ".config"))]
        self.assertEqual(left, [])

    def test_update_a_to_b(self):
        self.install(self.dist_a, self.version_a, "/S")
        copy_a = os.readlink(os.path.join(self.prefix, "current"))

        # Refused: a .run with one byte changed, and a feed and .run consistent with
        # each other but signed with another key. A stays as it was, and works.
        tampered = os.path.join(self.tmp, "tampered")
        other = os.path.join(self.tmp, "other-key")
        run_name = f"Zavrin-{self.version_b}.run"
        for folder in (tampered, other):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(self.dist_b, folder)
        with open(os.path.join(tampered, run_name), "r+b") as f:
            f.seek(os.path.getsize(os.path.join(tampered, run_name)) // 2)
            byte = f.read(1)
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte[0] ^ 0x20]))
        for name in ("latest.yml", run_name):
            path = os.path.join(other, name)
            run(["openssl", "pkeyutl", "-sign", "-inkey", self.other_key, "-rawin", "-in", path, "-out", path + ".sig"],
                check=True)
        for folder, refusal in ((tampered, "update: not installed: sha512 doesn’t match the feed"),
                                (other, "update: the feed's signature doesn’t verify")):
            feed = Feed(folder)
            try:
                prog = self.start(feed.base)
                prog.wait_line(refusal, timeout=60)
                win = Window(self.env, prog.proc.pid)
                self.close(prog, win)
            finally:
                feed.close()
            self.assertFalse(any(l.startswith(f"update: {self.version_b} ready") for l in prog.lines))
            self.assertEqual(self.installed_version(), f"Zavrin {self.version_a}")
            self.assertEqual(os.readlink(os.path.join(self.prefix, "current")), copy_a)
            self.assertEqual(os.listdir(self.updates) if os.path.isdir(self.updates) else [], [],
                             "the refused download stayed")

        # The real update.
        feed = Feed(self.dist_b)
        try:
            prog = self.start(feed.base)
            t0 = time.monotonic()
            prog.wait_line(f"update: {self.version_b} ready", timeout=120)
            self.times[f"update {self.version_a} to {self.version_b}: found, downloaded, verified"] = \
                time.monotonic() - t0
            self.assertTrue(any("downloaded" in l and "signature match" in l for l in prog.lines))
            win = Window(self.env, prog.proc.pid)
            t1 = time.monotonic()
            self.close(prog, win)
            self.assertTrue(any(l.startswith("update: installing ") and l.endswith("--updated /S when the app quits")
                                for l in prog.lines))
            wait_for(f"zavrin --version to say {self.version_b}",
                     lambda: self.installed_version() == f"Zavrin {self.version_b}", timeout=120, every=0.2)
            wait_for("the installer to be removed from the Updates folder",
                     lambda: not os.path.isdir(self.updates) or os.listdir(self.updates) == [], timeout=30)
            self.times[f"update {self.version_a} to {self.version_b}: from the window's close to B installed"] = \
                time.monotonic() - t1
        finally:
            feed.close()
        copies = sorted(n for n in os.listdir(self.prefix) if n.startswith("app-"))
        self.assertEqual(len(copies), 1, copies)
        self.assertTrue(copies[0].startswith(f"app-{self.version_b}-"), copies)
        self.assertFalse(os.path.exists(os.path.join(self.prefix, copy_a)), "A's files stayed")
        desktop = os.path.join(self.home, ".local", "share", "applications", APP_ID + ".desktop")
        self.assertTrue(os.path.isfile(desktop))
        with open(os.path.join(self.home, ".local", "share", "metainfo", APP_ID + ".metainfo.xml")) as f:
            self.assertIn(f'<release version="{self.version_b}"', f.read())

        # B runs, finds itself up to date, and uninstalls cleanly.
        feed = Feed(self.dist_b)
        try:
            prog = self.start(feed.base)
            prog.wait_line(f"update: up to date ({self.version_b} on the feed)", timeout=60)
            win = Window(self.env, prog.proc.pid)
            self.close(prog, win)
        finally:
            feed.close()
        run([os.path.join(self.prefix, "uninstall")], env=self.env, check=True)
        left = [p for p in files_under(self.home) if not p.startswith(os.path.join(self.home, ".config"))]
        self.assertEqual(left, [])

    def stub_calls(self, name):
        return stub_calls(self.stubs, name)


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
