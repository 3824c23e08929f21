#!/usr/bin/env python3
"""--help and its short forms print the usage and end at once, without
waiting for UCI input; an unknown argument still leaves the UCI dialogue."""
import subprocess
import sys

engine = sys.argv[1]
failures = []
for flag in ("--help", "-h", "help"):
    # stdin stays open: an engine that waited for input would hit the timeout.
    proc = subprocess.Popen([engine, flag], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        status = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        failures.append(f"{flag}: still running")
        continue
    finally:
        proc.stdin.close()
    out = proc.stdout.read()
    if status != 0 or not all(word in out for word in ("UCI", "bench", "evalbook")):
        failures.append(f"{flag}: status {status}, printed {out[:300]!r}")
out = subprocess.run([engine, "--no-such-flag"], input="uci\nquit\n", capture_output=True, text=True,
                     timeout=30).stdout
if "uciok" not in out:
    failures.append("an unknown argument did not leave the UCI dialogue")
for failure in failures:
    print("FAIL:", failure)
print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
