#!/usr/bin/python3
"""Real processes: a worker thread's fatal error ends only that thread, and a clean
exit after it leaves no report; a run that dies (fatal() on the main thread, a
fatal signal on any thread, kill -9) is found by the next start as "crash" or
"unclean"; the run records are compact JSON with sorted keys that keep unknown
keys; the problem report lands in the Downloads folder named by user-dirs.dirs,
with CRLF line ends and nothing personal left in it."""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

BUILD = os.environ["ZAVRIN_BUILD_DIR"]
CHILD = os.path.join(BUILD, "tests", "tests_diag")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def canonical(data):
    return json.dumps(json.loads(data.decode("utf-8")), sort_keys=True, separators=(",", ":"),
                      ensure_ascii=False).encode("utf-8")


def child_env(root, mode, **extra):
    env = dict(os.environ)
    env.update({
        "ZAVRIN_DIAG_CHILD": mode,
        "APPDATA": os.path.join(root, "appdata"),
        "ZAVRIN_DIAG_OUT": os.path.join(root, "out.json"),
        "ASAN_OPTIONS": "detect_leaks=0",
    })
    env.update(extra)
    return env


def run_child(root, mode, **extra):
    return subprocess.run([CHILD, "--gtest_filter=DiagChild.Run"], env=child_env(root, mode, **extra),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def diag_dir(root):
    return os.path.join(root, "appdata", "Diagnostics")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def next_start(root):
    r = run_child(root, "start")
    check(r.returncode == 0, "the next start ran: " + r.stderr.decode(errors="replace")[-2000:])
    with open(os.path.join(root, "out.json")) as f:
        return json.load(f)


def log_lines(root):
    path = os.path.join(diag_dir(root), "zavrin.log")
    return read(path).decode("utf-8").split("\n")[:-1] if os.path.exists(path) else []


def start_and_wait(root, mode, **extra):
    ready = os.path.join(root, "ready")
    go = os.path.join(root, "go")
    proc = subprocess.Popen([CHILD, "--gtest_filter=DiagChild.Run"],
                            env=child_env(root, mode, ZAVRIN_DIAG_READY=ready, ZAVRIN_DIAG_GO=go, **extra),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for _ in range(600):
        if os.path.exists(ready):
            break
        time.sleep(0.05)
    check(os.path.exists(ready), mode + ": the child started diagnostics")
    return proc, go


def dies_as_crash(mode, fatal_text):
    with tempfile.TemporaryDirectory() as root:
        proc, go = start_and_wait(root, mode)
        running = os.path.join(diag_dir(root), "running.json")
        record = json.loads(read(running))
        check(read(running) == canonical(read(running)), mode + ": running.json is compact with sorted keys")
        check(sorted(record) == ["pid", "run", "started", "version"] and isinstance(record["pid"], int),
              mode + ": the start record " + repr(record))
        # Keys another version wrote must survive the hook's rewrite.
        record["aa"] = 1
        record["zz"] = {"é": [1, "ü\n"]}
        with open(running, "wb") as f:
            f.write(json.dumps(record, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8"))
        open(go, "w").close()
        proc.communicate(timeout=60)
        check(proc.returncode != 0, mode + ": the child died (" + str(proc.returncode) + ")")
        after = read(running)
        check(after == canonical(after), mode + ": marked running.json is compact with sorted keys: " + repr(after))
        marked = json.loads(after)
        check(marked.get("fatal") is True, mode + ": running.json marked fatal")
        check(marked.get("aa") == 1 and marked.get("zz") == {"é": [1, "ü\n"]}, mode + ": unknown keys survive")
        fatal_lines = [l for l in log_lines(root) if l[21:28] == "fatal  "]
        check(len(fatal_lines) == 1, mode + ": one fatal line: " + repr(fatal_lines))
        if fatal_lines:
            check(fatal_text in fatal_lines[0], mode + ": fatal line " + repr(fatal_lines[0]))
        out = next_start(root)
        check(out["pending"] is not None and out["pending"]["kind"] == "crash", mode + ": next start finds crash")
        check(out["offer"] == "crash", mode + ": the crash report is offered")
        if out["pending"]:
            check(out["pending"]["started"] == record["started"], mode + ": the report names that run's start")
        pend = read(os.path.join(diag_dir(root), "pending.json"))
        check(pend == canonical(pend) and sorted(json.loads(pend)) == ["ended", "kind", "started", "version"],
              mode + ": pending.json is compact with sorted keys: " + repr(pend))
        start_line = [l for l in log_lines(root) if l[21:28] == "start  "][-1]
        check(start_line.endswith(" · the last run quit unexpectedly"), mode + ": start line " + start_line)
        # That clean run left nothing behind: a third start finds only the pending report.
        check(not os.path.exists(running), mode + ": the clean exit removed running.json")


def worker_ends_alone(mode, fatal_pattern):
    """A worker's fatal error ends only that thread: the program goes on logging,
    running.json says "fatal", and a clean exit afterwards leaves no report."""
    with tempfile.TemporaryDirectory() as root:
        go2 = os.path.join(root, "go2")
        proc, go = start_and_wait(root, mode, ZAVRIN_DIAG_GO2=go2)
        running = os.path.join(diag_dir(root), "running.json")

        def threads():
            return len(os.listdir(f"/proc/{proc.pid}/task")) if proc.poll() is None else 0

        before = threads()
        open(go, "w").close()
        fatal_lines = []
        for _ in range(600):
            fatal_lines = [l for l in log_lines(root) if l[21:28] == "fatal  "]
            if fatal_lines or proc.poll() is not None:
                break
            time.sleep(0.05)
        # The fatal line comes first, then running.json is marked, then the worker ends
        # (and with it its hold on the diagnostics lock): the child is back to the
        # threads it had before.
        for _ in range(600):
            if proc.poll() is not None or (os.path.exists(running) and b'"fatal":true' in read(running) and
                                           threads() <= before):
                break
            time.sleep(0.05)
        check(proc.poll() is None, mode + ": the program goes on after the worker failed")
        check(len(fatal_lines) == 1 and re.fullmatch(fatal_pattern, fatal_lines[0][28:]) is not None,
              mode + ": the fatal line " + repr(fatal_lines))
        after = read(running)
        check(after == canonical(after) and json.loads(after).get("fatal") is True,
              mode + ": running.json marked fatal while the run goes on: " + repr(after))
        open(go2, "w").close()
        _, err = proc.communicate(timeout=60)
        check(proc.returncode == 0, mode + ": the run ends cleanly: " + err.decode(errors="replace")[-2000:])
        lines = log_lines(root)
        kinds = [l[21:].split(" ")[0] for l in lines]
        check(lines[-2].endswith(" child  still running") and kinds[-1] == "quit" and kinds.index("fatal") < len(lines) - 2,
              mode + ": notes reach the log after the failure: " + repr(lines[-3:]))
        check(not os.path.exists(running), mode + ": the clean exit removed running.json")
        out = next_start(root)
        check(out["pending"] is None and out["offer"] is None, mode + ": the next start offers no report: " + repr(out))
        check(not os.path.exists(os.path.join(diag_dir(root), "pending.json")), mode + ": no pending.json")
        check(fatal_lines and fatal_lines[0] in log_lines(root), mode + ": the fatal line stays in the log")


worker_ends_alone("worker-throw", r"index out of range \(thread worker\)")
worker_ends_alone("worker-fatal", r"broken invariant at \S*tests/diag/child_test\.cpp:\d+ \(thread \?\)")

dies_as_crash("fatal", "broken invariant at ")
dies_as_crash("signal", "signal SIGSEGV (thread main)")
dies_as_crash("signal-thread", "signal SIGBUS (thread sigworker)")

# kill -9: nothing can be written, the record is left behind without "fatal".
with tempfile.TemporaryDirectory() as root:
    proc, go = start_and_wait(root, "hang")
    proc.send_signal(signal.SIGKILL)
    proc.communicate(timeout=60)
    check(proc.returncode == -signal.SIGKILL, "hang: killed")
    last = log_lines(root)[-1]
    out = next_start(root)
    check(out["pending"] is not None and out["pending"]["kind"] == "unclean", "kill -9: next start finds unclean")
    if out["pending"]:
        check(out["pending"]["ended"] == last[:20].replace(" ", "T"), "kill -9: ended is the last log line's time")
    start_line = [l for l in log_lines(root) if l[21:28] == "start  "][-1]
    check(start_line.endswith(" · the last run didn’t close normally"), "kill -9: start line " + start_line)

# The report, in a Downloads folder named by user-dirs.dirs, with fake desktop helpers.
with tempfile.TemporaryDirectory() as root:
    home = os.path.join(root, "home", "anna")
    config = os.path.join(root, "config")
    downloads = os.path.join(home, "Fetched files")
    bindir = os.path.join(root, "bin")
    calls = os.path.join(root, "calls")
    for d in (home, config, bindir):
        os.makedirs(d)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Fetched files"\n')
    helpers = {"xdg-mime": 'printf "thunderbird.desktop\\n"', "xdg-open": "true", "gdbus": "true"}
    for name, body in helpers.items():
        path = os.path.join(bindir, name)
        with open(path, "w") as f:
            # Each argument on its own NUL-terminated record, so nothing can be re-split.
            f.write('#!/bin/sh\n{ printf "%%s\\0" "$(basename "$0")" "$@"; printf "\\n"; } >> "%s"\n%s\n'
                    % (calls, body))
        os.chmod(path, 0o755)
    r = run_child(root, "report", HOME=home, XDG_CONFIG_HOME=config, USER="anna",
                  PATH=bindir + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    check(r.returncode == 0, "report child ran: " + r.stderr.decode(errors="replace")[-2000:])
    with open(os.path.join(root, "out.json")) as f:
        out = json.load(f)
    reports = out["reports"]
    day = time.strftime("%Y-%m-%d", time.gmtime())
    names = [os.path.basename(x["file"]) for x in reports]
    check(all(x["saved"] for x in reports), "both reports saved")
    check(names in (["Zavrin report %s.txt" % day, "Zavrin report %s 2.txt" % day],), "report names " + repr(names))
    check(all(os.path.dirname(x["file"]) == downloads for x in reports), "reports in the user-dirs folder")
    for x in reports:
        data = read(x["file"])
        kind = subprocess.run(["file", "-b", x["file"]], stdout=subprocess.PIPE).stdout.decode()
        check("CRLF line terminators" in kind, "file says CRLF: " + kind)
        check(data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""), "only CRLF line ends")
        text = data.decode("utf-8")
        check(home not in text and "/home/anna" not in text, "no home path in the report")
        check("Anna Lind" not in text and "anna" not in text.lower().replace("<name>", ""),
              "no listed or user name in the report")
        check("read  ~/Music/<file>.wav by <name>" in text, "the read line redacted in place")
        check(x["toast"] == "Your report is ready in your email app. Press Send there.", "toast " + x["toast"])
    check(out["pending"] is None, "no pending report after a report")
    records = [line.split("\0")[:-1] for line in read(calls).decode("utf-8").split("\n") if line]
    gdbus = [c for c in records if c[0] == "gdbus"]
    opens = [c for c in records if c[0] == "xdg-open"]
    check(len(gdbus) == 2 and gdbus[0][-2].startswith("['file://") and gdbus[0][-2].endswith(".txt']")
          and "%20" in gdbus[0][-2], "gdbus ShowItems with a file URI: " + repr(gdbus[:1]))
    check(len(opens) == 2 and len(opens[0]) == 2
          and opens[0][1].startswith("mailto:support@zavrin.app?subject=Zavrin%20report%20%282.0%29&body="),
          "one mailto argument for xdg-open: " + repr(opens[:1]))

if failures:
    print("%d failure(s)" % len(failures), file=sys.stderr)
    sys.exit(1)
print("ok")
