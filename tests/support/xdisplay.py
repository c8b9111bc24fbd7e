"""A private X server with its own window manager, for tests that open windows."""
import os
import subprocess
import time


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
    wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=disp),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    return disp, [wm, x]


def stop_private_display(processes):
    """Ends what start_private_display started (the window manager first)."""
    for p in processes:
        p.terminate()
        p.wait()
