"""Waits with a deadline on what a test watches (a file, a log line, a window's
pixels), instead of sleeping for a time that stands for "long enough". Each wait
ends as soon as its condition holds."""
import time


def wait_for(what, check, timeout=20.0, every=0.05):
    """Polls `check` until it gives something true and returns that; fails, naming
    `what`, after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(every)


def watch(check, timeout=10.0, every=0.05):
    """Polls `check` until it gives something true; returns its last answer, true or
    not, once `timeout` seconds have passed: for a test whose own assertion then
    judges the answer and says what went wrong."""
    deadline = time.monotonic() + timeout
    while True:
        got = check()
        if got or time.monotonic() > deadline:
            return got
        time.sleep(every)


def still(grab, what="the window to stand still", timeout=10.0, every=0.1):
    """The first of two grabs `every` seconds apart that are the same (a window's
    pixels once nothing in it moves any more); fails, naming `what`, after `timeout`
    seconds."""
    deadline = time.monotonic() + timeout
    last = grab()
    while True:
        time.sleep(every)
        now = grab()
        if now == last:
            return now
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        last = now
