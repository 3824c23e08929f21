#!/usr/bin/env python3
"""Names every test that ctest reports as skipped, with the reason the test
gave, from ctest's JUnit file. With TESSARYN_NO_SKIPS set (as in CI, which
has everything the tests need) any skipped test fails the run.

  ctest --output-junit results.xml; tests/support/skipped_tests.py results.xml"""
import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resources  # noqa: E402


def reason(output):
    """The line after gtest's "Skipped", or the text after "skipped: "."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if "skipped: " in line:
            return line.split("skipped: ", 1)[1]
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1]
    return "no reason given"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    skipped = []
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        if case.get("status") in ("skipped", "notrun") or case.find("skipped") is not None:
            skipped.append((case.get("name"), reason(case.findtext("system-out") or "")))
    for name, why in skipped:
        print(f"skipped {name}: {why}")
    if skipped and not resources.skips_allowed():
        print(f"{len(skipped)} tests skipped where every test must run (TESSARYN_NO_SKIPS)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
