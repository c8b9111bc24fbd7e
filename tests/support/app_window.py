"""The real program run as a person runs it: its standard error read line by line,
its window found, pressed and typed into with xdotool, and read back as pixels.
Shared by the tests that start the program in a window."""
import subprocess

from program import Program  # noqa: F401  (the tests take it from here)
from waits import still, wait_for
from xinput import point_into

WIDTH, HEIGHT = 1280, 800  # the window's client area at 96 dpi, logical pixels
CLOSE_BUTTON = (1257, 36)  # the caption's close button


def pixel(rgb, x, y):
    """One pixel of a client-area capture (RGB bytes, WIDTH × HEIGHT)."""
    i = (y * WIDTH + x) * 3
    return tuple(rgb[i:i + 3])


def still_frame(capture):
    """A capture once nothing moves any more (a sheet has finished coming in)."""
    return still(capture)


def sheet_shown(rgb, before):
    """`rgb` when the window is dimmed behind a sheet: the product name in the caption,
    drawn on every screen, is much darker than in `before` (the same screen without
    one); else None."""

    def brightest(img):
        return max(sum(pixel(img, x, y)) for x in range(60, 120) for y in range(26, 48))

    return rgb if brightest(rgb) < 0.6 * brightest(before) else None


def licenses_link(rgb):
    """Where to press the About sheet's last link ("Licenses"): by its underline's
    right end on the centred sheet (332 px high, the link line 257 px below its top,
    underlined 19 px lower). None when no link is drawn there."""
    underline = (HEIGHT - 332) // 2 + 257 + 19
    fill = pixel(rgb, 450, underline)
    xs = [x for x in range(450, 830) if pixel(rgb, x, underline) != fill]
    return (xs[-1] - 20, underline - 10) if xs else None


class Window:
    """The window of the program with process id `pid` on the display of `env`,
    brought to the front; positions are in its client area."""

    def __init__(self, env, pid, timeout=60):
        self.env = env
        ids = wait_for("the program's window",
                       lambda: self.xdo("search", "--onlyvisible", "--pid", str(pid)).stdout.split(), timeout=timeout)
        self.wid = ids[-1]
        self.xdo("windowactivate", "--sync", self.wid)
        geo = dict(l.split("=", 1) for l in self.xdo("getwindowgeometry", "--shell", self.wid).stdout.split() if "=" in l)
        self.origin = (int(geo["X"]), int(geo["Y"]))
        self.size = (int(geo["WIDTH"]), int(geo["HEIGHT"]))

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)

    def move(self, x, y):
        self.xdo("mousemove", str(self.origin[0] + x), str(self.origin[1] + y))

    def click(self, xy):
        point_into(self.env, self.wid, self.origin[0] + xy[0], self.origin[1] + xy[1])
        self.xdo("click", "1")

    def keys(self, *names):
        for n in names:
            self.xdo("key", "--clearmodifiers", n)

    def type(self, text):
        self.xdo("type", "--delay", "40", text)

    def pixels(self):
        """The client area as RGB bytes, WIDTH × HEIGHT."""
        out = subprocess.run(["import", "-window", self.wid, "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=30)
        if out.returncode != 0:
            raise AssertionError(f"import could not read the window: {out.stderr!r}")
        return out.stdout

    def screenshot(self, path):
        subprocess.run(["import", "-window", self.wid, path], env=self.env, timeout=30)
