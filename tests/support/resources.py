#!/usr/bin/env python3
"""Finds what some tests need beyond the repository: python-chess, fastchess,
Syzygy tables, opening books and Slurm. Each is looked up where a user keeps
it (an installed chess module, fastchess on PATH, the directories of
SYZYGY_PATH, the folder OPENINGS as the data tools take it) and then in
../shared beside the source tree; Slurm's and munge's programs on PATH and in
the system's sbin folders. The scripts look again when they run, so that
what was set up after the build's configuration is found too.

  tests/support/resources.py --cmake FILE   writes the findings as CMake variables

Each finding is a path, or None with the reason the tests that need it skip.
Where every test must run (TESSARYN_NO_SKIPS set, as in CI) a skip fails."""
import argparse
import importlib.util
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHARED = os.path.normpath(os.path.join(ROOT, "..", "shared"))
OPENING_BOOKS = ("noob_3moves.epd", "FRC_openings.epd")
# What the one-node cluster of the job-array test runs: the daemons and the commands.
SLURM_PROGRAMS = ("munged", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo", "scontrol", "scancel")


def skips_allowed():
    return not os.environ.get("TESSARYN_NO_SKIPS")


def skip(what, reason):
    """Leaves out a check for want of reason's material; ends the run where skips are not allowed."""
    if not skips_allowed():
        sys.exit(f"FAIL: {what} cannot run: {reason}")
    print(f"skipped: {what}: {reason}", flush=True)


def python_chess():
    """("", None) when installed, (directory for PYTHONPATH, None), or (None, reason)."""
    if importlib.util.find_spec("chess") is not None:
        return "", None
    folder = os.path.join(SHARED, "python-chess")
    if os.path.exists(os.path.join(folder, "chess", "__init__.py")):
        return folder, None
    return None, f"python-chess not installed (pip install chess) nor in {folder}"


def import_python_chess(what):
    """Makes `import chess` work where python-chess was found; False (after
    the skip of what) where it was not."""
    folder, missing = python_chess()
    if folder is None:
        skip(what, missing)
        return False
    if folder and folder not in sys.path:
        sys.path.insert(0, folder)
    return True


def fastchess():
    found = shutil.which("fastchess") or shutil.which(os.path.join(SHARED, "fastchess", "fastchess"))
    return (found, None) if found else (None, f"fastchess neither on PATH nor in {SHARED}/fastchess")


def syzygy():
    """A directory holding the 3- to 5-men tables (KQvK among them)."""
    folders = [f for f in os.environ.get("SYZYGY_PATH", "").split(os.pathsep) if f]
    for folder in folders + [os.path.join(SHARED, "syzygy")]:
        if os.path.exists(os.path.join(folder, "KQvK.rtbw")):
            return os.path.abspath(folder), None
    return None, f"no Syzygy tables (KQvK.rtbw) in SYZYGY_PATH nor in {SHARED}/syzygy"


def openings():
    """A folder holding every book: OPENINGS, then ../shared/openings."""
    folders = [os.environ["OPENINGS"]] if os.environ.get("OPENINGS") else []
    for folder in folders + [os.path.join(SHARED, "openings")]:
        if all(os.path.exists(os.path.join(folder, book)) for book in OPENING_BOOKS):
            return os.path.abspath(folder), None
    return None, f"no opening books ({', '.join(OPENING_BOOKS)}) in OPENINGS nor in {SHARED}/openings"


def slurm():
    """The folder of the daemons, where a one-node cluster can run: slurmd starts jobs as root."""
    search = os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"])
    missing = [program for program in SLURM_PROGRAMS if not shutil.which(program, path=search)]
    if missing:
        return None, f"{', '.join(missing)} not found (apt install slurm-wlm munge)"
    if os.geteuid() != 0:
        return None, "the one-node Slurm cluster runs its daemons as root"
    return os.path.dirname(shutil.which("slurmctld", path=search)), None


def cmake_quoted(text):
    return '"' + text.replace("\\", "/").replace('"', '\\"') + '"'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cmake", required=True, help="file to write")
    args = parser.parse_args()
    with open(args.cmake, "w") as out:
        for name, finder in (("PYTHON_CHESS", python_chess), ("FASTCHESS", fastchess), ("SYZYGY", syzygy),
                             ("OPENINGS", openings), ("SLURM", slurm)):
            path, reason = finder()
            out.write(f"set(TESSARYN_{name}_FOUND {'NO' if path is None else 'YES'})\n")
            out.write(f"set(TESSARYN_{name} {cmake_quoted(path or '')})\n")
            out.write(f"set(TESSARYN_{name}_MISSING {cmake_quoted(reason or '')})\n")


if __name__ == "__main__":
    main()
