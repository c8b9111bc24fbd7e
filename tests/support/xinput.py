"""Pointer and keyboard input for window tests, with the waits that make it land.

- A click that brings the pointer into a window must wait until the window has the
  focus that the arrival brings, and then past the 10 ms in which the window
  library takes a click for the one that focused the window and drops it. Those
  10 ms count from when the program handles the focus, which a loaded machine
  delays: the wait allows for that.
- A button pressed by one xdotool run is up again once that run ends (the X server
  lets go of what a client held when its connection closes); a drag that waits on
  the window between its steps holds the button through HeldPointer instead."""
import ctypes
import subprocess
import time

from waits import wait_for

# The window library's focus-click time-out (10 ms), with room for a program that
# handles the focus late on a loaded machine.
FOCUS_CLICK_TIME_OUT = 0.2


def has_focus(env, wid):
    """Whether the keyboard focus is in the top-level window `wid`."""
    out = subprocess.run(["xdotool", "getwindowfocus"], env=env, capture_output=True, text=True, timeout=10)
    return out.stdout.strip() == str(int(wid, 0))


def wait_focused(env, wid, timeout=10.0):
    """Waits until the window `wid` has the keyboard focus: keys sent before the
    window manager gave it the focus go elsewhere."""
    wait_for(f"the focus on window {wid}", lambda: has_focus(env, wid), timeout=timeout)


def point_into(env, wid, x, y):
    """Moves the pointer to the screen point (x, y) in window `wid`, returning once a
    click there reaches the window."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, timeout=10)
    wait_focused(env, wid)
    # The library's own time-out: no event marks its end.
    time.sleep(FOCUS_CLICK_TIME_OUT)


class HeldPointer:
    """The pointer driven through XTest on an X connection of this test's own, kept
    open while the test waits between the steps of a drag."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise AssertionError(f"cannot open display {display}")
        self.held = False

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.d, -1, int(x), int(y), 0)
        self.x.XSync(self.d, 0)

    def press(self):
        self.held = True
        self.xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        self.x.XSync(self.d, 0)

    def release(self):
        self.held = False
        self.xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x.XSync(self.d, 0)

    def close(self):
        if self.d:
            if self.held:
                self.release()
            self.x.XCloseDisplay(self.d)
            self.d = None
