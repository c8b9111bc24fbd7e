"""A private X server with its own window manager, for tests that open windows."""
import os
import subprocess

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
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A window mapped before the manager runs would go unmanaged: wait until it has
    # announced itself on the root window.
    wait_for("the window manager", lambda: window_manager_running(env), timeout=30)
    return disp, [wm, x]


def window_manager_running(env):
    out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True,
                         timeout=10)
    return "window id" in out.stdout


def stop_private_display(processes):
    """Ends what start_private_display started (the window manager first)."""
    for p in processes:
        p.terminate()
        p.wait()

