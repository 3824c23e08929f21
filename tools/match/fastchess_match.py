#!/usr/bin/env python3
"""Measures engine A against engine B with fastchess (../shared/fastchess).

  tools/match/fastchess_match.py --a build/tessaryn-pext --b data/base/tessaryn-pext --games 2000 \
      --tc 5+0.05 --concurrency 4 --state data/match-r3.json

Games come in pairs from the same opening with colours swapped (-repeat),
openings drawn at random from noob_3moves.epd (FRC_openings.epd with
--variant fischerandom); an engine that crashes is restarted (-recover).
Adjudication: a draw after move 40 when both report |score| <= 10 cp for 8
moves, a win when both report at least 1000 cp for the same side 5 moves in
a row. The state is saved every 10 games to --state; run the same command
again to resume a stopped match from it. At the end the script prints the
W/D/L of A, the pentanomial counts of the pairs, the Elo of A over B with its
95 % interval (from the pentanomial counts) and how the games ended.
--sprt ELO0 ELO1 ends the match as soon as fastchess's sequential test
decides; --nodes gives both engines a node budget a move (for screening)."""
import argparse
import collections
import math
import os
import re
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SHARED = os.path.join(ROOT, "..", "shared")
FASTCHESS = os.path.join(SHARED, "fastchess", "fastchess")


def elo_from_pentanomial(counts):
    """Elo of A over B and the half-width of its 95 % interval, from the pair counts (0 to 2 points)."""
    pairs = sum(counts)
    if pairs == 0:
        return 0.0, 0.0
    scores = [0, 0.25, 0.5, 0.75, 1.0]
    mean = sum(c * s for c, s in zip(counts, scores)) / pairs
    variance = sum(c * (s - mean) ** 2 for c, s in zip(counts, scores)) / pairs

    def elo(p):
        p = min(max(p, 1e-6), 1 - 1e-6)
        return -400 * math.log10(1 / p - 1)
    margin = 1.96 * math.sqrt(variance / pairs)
    return elo(mean), (elo(mean + margin) - elo(mean - margin)) / 2


def engine_args(command, name, options):
    args = ["-engine", f"cmd={os.path.abspath(command)}", f"name={name}"]
    return args + [f"option.{option}" for option in options]


def fastchess_command(o):
    if o.state and os.path.exists(o.state) and os.path.getsize(o.state) > 0:
        return [FASTCHESS, "-config", f"file={o.state}"]
    openings = o.openings or os.path.join(SHARED, "openings",
                                          "FRC_openings.epd" if o.variant == "fischerandom" else "noob_3moves.epd")
    name_a = o.name_a or os.path.basename(o.a)
    name_b = o.name_b or os.path.basename(o.b)
    if name_b == name_a:
        name_b += "-b"
    command = [FASTCHESS] + engine_args(o.a, name_a, o.option_a) + engine_args(o.b, name_b, o.option_b)
    command += ["-each", f"tc={o.tc}", f"option.Hash={o.hash}", "option.Threads=1"] + [f"option.{x}" for x in o.option]
    if o.nodes:
        command += [f"nodes={o.nodes}"]
    if o.sprt:
        elo0, elo1 = o.sprt
        command += ["-sprt", f"elo0={elo0}", f"elo1={elo1}", "alpha=0.05", "beta=0.05", "model=logistic"]
    command += ["-variant", o.variant, "-openings", f"file={os.path.abspath(openings)}", "format=epd", "order=random",
                "-srand", str(o.seed), "-rounds", str((o.games + 1) // 2), "-repeat",
                "-concurrency", str(o.concurrency), "-recover", "-report", "penta=true",
                "-draw", "movenumber=40", "movecount=8", "score=10",
                "-resign", "movecount=5", "score=1000", "twosided=true"]
    if o.state:
        command += ["-config", f"outname={os.path.abspath(o.state)}", "-autosaveinterval", "10"]
    if o.pgn:
        command += ["-pgnout", f"file={os.path.abspath(o.pgn)}"]
    return command


def summarise(lines):
    """The last report of fastchess's output and the tally of game endings."""
    wdl, pent, fastchess_elo = None, None, None
    endings = collections.Counter()
    for line in lines:
        m = re.search(r"Games: (\d+), Wins: (\d+), Losses: (\d+), Draws: (\d+)", line)
        if m:
            wdl = (int(m.group(2)), int(m.group(4)), int(m.group(3)))
        m = re.search(r"Ptnml\(0-2\): \[([\d, ]+)\]", line)
        if m:
            pent = [int(x) for x in m.group(1).split(",")]
        m = re.match(r"Elo: (\S+) \+/- (\S+)", line)
        if m:
            fastchess_elo = line.split(",")[0]
        m = re.match(r"Finished game \d+ .*\{(.*)\}", line)
        if m:
            endings[m.group(1)] += 1
    return wdl, pent, fastchess_elo, endings


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--a", required=True, help="engine A")
    p.add_argument("--b", required=True, help="engine B")
    p.add_argument("--name-a")
    p.add_argument("--name-b")
    p.add_argument("--games", type=int, default=2000, help="at most this many games (an SPRT may end sooner)")
    p.add_argument("--sprt", nargs=2, type=float, metavar=("ELO0", "ELO1"),
                   help="end when fastchess's sequential test accepts ELO0 or ELO1 (logistic Elo, 5 %% errors)")
    p.add_argument("--tc", default="5+0.05")
    p.add_argument("--nodes", type=int, help="also stop every search at this many nodes (a screening match: "
                   "equal work whatever the speed, so no Elo figure at a time control)")
    p.add_argument("--concurrency", type=int, default=4)
    p.add_argument("--openings", help="EPD file; default noob_3moves.epd (FRC_openings.epd for Chess960)")
    p.add_argument("--variant", default="standard", choices=["standard", "fischerandom"])
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--hash", type=int, default=16)
    p.add_argument("--option", action="append", default=[], help="NAME=VALUE for both engines")
    p.add_argument("--option-a", action="append", default=[], help="NAME=VALUE for A")
    p.add_argument("--option-b", action="append", default=[], help="NAME=VALUE for B")
    p.add_argument("--state", help="fastchess state file: saved while playing, resumed from when it exists")
    p.add_argument("--pgn", help="write the games to this PGN file")
    p.add_argument("--log", help="append fastchess's output to this file")
    o = p.parse_args()

    command = fastchess_command(o)
    lines = []
    log = open(o.log, "a") if o.log else None
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1) as run:
        for line in run.stdout:
            lines.append(line.rstrip("\n"))
            if log:
                log.write(line)
                log.flush()
            if line.startswith(("Results of", "Elo:", "Games:", "Ptnml", "LLR", "Finished match")) or "Warning" in line:
                sys.stdout.write(line)
                sys.stdout.flush()
    if log:
        log.close()
    wdl, pent, fastchess_elo, endings = summarise(lines)
    if wdl is None or pent is None:
        print("fastchess printed no result; exit code", run.returncode, file=sys.stderr)
        print("\n".join(lines[-20:]), file=sys.stderr)
        return 1
    if run.returncode != 0:
        print(f"fastchess stopped (exit code {run.returncode}); the figures are its last report"
              + (f", and the same command resumes from {o.state}" if o.state else ""))
    elo, margin = elo_from_pentanomial(pent)
    llr = [line for line in lines if line.startswith("LLR")]
    if llr:
        print(llr[-1])
    print(f"W/D/L of A: {wdl[0]} / {wdl[1]} / {wdl[2]} ({sum(wdl)} games)")
    print(f"pentanomial [0, 0.5, 1, 1.5, 2]: {pent}")
    print(f"Elo A - B: {elo:+.1f} +/- {margin:.1f} (95 %); fastchess: {fastchess_elo}")
    if endings:
        print("endings: " + ", ".join(f"{reason}: {count}" for reason, count in endings.most_common()))
    return 0 if run.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
