"""A private X server with its own window manager, for tests that open windows."""
import os
import shutil
import subprocess
import unittest

from waits import wait_for


def start_private_display(screen="1920x1080x24"):
    """Starts Xvfb and openbox; returns the display name and the processes to end.

    -displayfd lets the server pick a free display number itself, so parallel runs
    never race for one.
    """
    r, w = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(w,))
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    disp = ":" + number.decode().strip()
    env = dict(os.environ, DISPLAY=disp)
    # A window mapped before the manager runs would go unmanaged: wait until it is
    # ready. It now and then fails to connect while the server is busy with another
    # client (the checks here are clients too) and ends at once: it is started again.
    for _ in range(5):
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: window_manager_running(env) or wm.poll() is not None, timeout=30)
        if wm.poll() is None:
            break
    return disp, [wm, x]


def window_manager_running(env):
    """The manager announces itself on the root window as it starts
    (_NET_SUPPORTING_WM_CHECK) and gives the work area once it has set the screen up
    (_NET_WORKAREA): a window mapped between the two may go unmanaged."""
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=env, capture_output=True, text=True, timeout=10)
    return "= " in out.stdout


def stop_private_display(processes):
    """Ends what start_private_display started (the window manager first)."""
    for p in processes:
        p.terminate()
        p.wait()



class PrivateDisplayTest(unittest.TestCase):
    """A test class whose tests share one private X server and window manager. It
    fails at once when the program (`zavrin_bin`) or one of the `tools` it drives is
    missing, so a broken set-up never reads as a pass."""

    zavrin_bin = None
    tools = ()

    @classmethod
    def setUpClass(cls):
        if not cls.zavrin_bin or not os.path.exists(cls.zavrin_bin):
            raise AssertionError("ZAVRIN_BIN is not built")
        for tool in cls.tools:
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is not installed")
        cls.display, cls.owned = start_private_display()

    @classmethod
    def tearDownClass(cls):
        stop_private_display(cls.owned)
