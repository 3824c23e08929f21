#!/usr/bin/env python3
"""--help and its short forms print the usage and --version the engine's
name, and end at once without waiting for UCI input; an unknown command
prints the usage on standard error and ends with a failure status."""
import subprocess
import sys

engine = sys.argv[1]
failures = []


def run(argument):
    """(status, standard output, standard error), or None when the engine waits for input."""
    # stdin stays open: an engine that waited for input would hit the timeout.
    proc = subprocess.Popen([engine, argument], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    try:
        out, err = proc.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        failures.append(f"{argument}: still running")
        return None
    return proc.returncode, out, err


USAGE_WORDS = ("UCI", "bench", "nnue|classical", "evalbook", "--version")
for flag in ("--help", "-h", "help"):
    result = run(flag)
    if result and (result[0] != 0 or not all(word in result[1] for word in USAGE_WORDS)):
        failures.append(f"{flag}: status {result[0]}, printed {result[1][:300]!r}")
result = run("--version")
if result and (result[0] != 0 or not result[1].startswith("Tessaryn ") or len(result[1].splitlines()) != 1):
    failures.append(f"--version: status {result[0]}, printed {result[1][:300]!r}")
for unknown in ("--no-such-flag", "evalbook", "benchmark"):
    result = run(unknown)
    if result and (result[0] == 0 or result[1] or unknown not in result[2] or "Usage" not in result[2]):
        failures.append(f"{unknown}: status {result[0]}, printed {result[1][:200]!r}, {result[2][:200]!r}")
for failure in failures:
    print("FAIL:", failure)
print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
