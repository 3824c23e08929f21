#!/usr/bin/env python3
"""Calibrates the limited strength: plays the engine at each requested
UCI_Elo against a reference engine limited to the same UCI_Elo, through
tools/match/fastchess_match.py (pairs with colours swapped, -recover,
noob_3moves.epd openings, pentanomial Elo with its 95 % interval).

  tools/match/calibrate_strength.py --engine build/tessaryn-pext --elo 1500,2100,2700 \
      --games 200 --tc 10+0.1 --concurrency 2 --dir data/strength

Each level keeps its fastchess state, PGN and log in --dir, so the same
command resumes a stopped calibration. The measured Elo of a level is the
request plus the match result; the average time per move of each side is
read from the PGN. The table of all levels played so far (in --dir's
results.json) is printed in Markdown at the end."""
import argparse
import json
import os
import re
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
ENGINE_NAME = "tessaryn"
REFERENCE_NAME = "reference"


def play_level(o, elo):
    stem = os.path.join(o.dir, f"elo-{elo}-{o.tc}")
    limit = ["UCI_LimitStrength=true", f"UCI_Elo={elo}"]
    command = [sys.executable, os.path.join(TOOLS, "fastchess_match.py"), "--a", o.engine, "--b", o.reference,
               "--name-a", ENGINE_NAME, "--name-b", REFERENCE_NAME, "--games", str(o.games), "--tc", o.tc,
               "--concurrency", str(o.concurrency), "--seed", str(o.seed + elo),
               "--state", stem + ".json", "--pgn", stem + ".pgn", "--log", stem + ".log"]
    for option in limit:
        command += ["--option-a", option, "--option-b", option]
    for option in o.engine_option:
        command += ["--option-a", option]
    print("$ " + " ".join(command), flush=True)
    run = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    sys.stdout.write(run.stdout)
    return command, run.stdout, stem + ".pgn"


def parse_result(output):
    wdl = re.search(r"W/D/L of A: (\d+) / (\d+) / (\d+)", output)
    pent = re.search(r"pentanomial \[0, 0.5, 1, 1.5, 2\]: \[([\d, ]+)\]", output)
    elo = re.search(r"Elo A - B: ([-+]?[\d.]+|[-+]?inf) \+/- ([\d.]+|inf|nan)", output)
    if not (wdl and pent and elo):
        return None
    return {"wdl": [int(x) for x in wdl.groups()], "pentanomial": [int(x) for x in pent.group(1).split(",")],
            "elo_difference": float(elo.group(1)), "margin": float(elo.group(2))}


def move_times(pgn_path):
    """Average seconds per move (book moves excluded) of each player, by PGN name."""
    totals = {}
    if not os.path.exists(pgn_path):
        return {}
    with open(pgn_path) as pgn:
        text = pgn.read()
    for game in re.split(r"\n(?=\[Event )", text):
        white = re.search(r'\[White "([^"]*)"\]', game)
        black = re.search(r'\[Black "([^"]*)"\]', game)
        if not (white and black):
            continue
        body = game[game.rfind("]") + 1:]
        plies = re.findall(r"\{([^}]*)\}", body)
        for ply, comment in enumerate(plies):
            m = re.search(r"(\d+(?:\.\d+)?)s\b", comment)
            if "book" in comment or not m:
                continue
            name = (white if ply % 2 == 0 else black).group(1)
            seconds, count = totals.get(name, (0.0, 0))
            totals[name] = (seconds + float(m.group(1)), count + 1)
    return {name: seconds / count for name, (seconds, count) in totals.items() if count}


def markdown_table(results):
    rows = ["| requested | TC | games | W / D / L | pentanomial | Elo vs reference | measured | "
            "s/move engine | s/move reference |",
            "|---|---|---|---|---|---|---|---|---|"]
    for key in sorted(results, key=lambda k: (results[k]["tc"], results[k]["elo"])):
        r = results[key]
        times = r.get("move_times", {})
        wins, draws, losses = r["wdl"]
        if wins + draws == 0 or draws + losses == 0:  # no finite estimate from a clean sweep
            difference, measured = ("-inf", "below") if wins + draws == 0 else ("+inf", "above")
            measured += f" {r['elo']}"
        else:
            difference = f"{r['elo_difference']:+.0f} +/- {r['margin']:.0f}"
            measured = f"{r['elo'] + r['elo_difference']:.0f}"
        rows.append(f"| {r['elo']} | {r['tc']} | {sum(r['wdl'])} | {wins} / {draws} / {losses} | "
                    f"{r['pentanomial']} | {difference} | {measured} | {times.get(ENGINE_NAME, 0):.3f} | "
                    f"{times.get(REFERENCE_NAME, 0):.3f} |")
    return "\n".join(rows)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", required=True)
    p.add_argument("--reference", default="/usr/games/stockfish", help="an engine with UCI_LimitStrength and UCI_Elo")
    p.add_argument("--elo", required=True, help="comma-separated UCI_Elo levels")
    p.add_argument("--games", type=int, default=200)
    p.add_argument("--tc", default="10+0.1")
    p.add_argument("--concurrency", type=int, default=2)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--engine-option", action="append", default=[], help="NAME=VALUE for the engine only")
    p.add_argument("--dir", required=True, help="state, PGN, logs and results.json of every level")
    o = p.parse_args()

    os.makedirs(o.dir, exist_ok=True)
    results_path = os.path.join(o.dir, "results.json")
    results = json.load(open(results_path)) if os.path.exists(results_path) else {}
    for elo in (int(x) for x in o.elo.split(",")):
        command, output, pgn = play_level(o, elo)
        result = parse_result(output)
        if result is None:
            print(f"no result for UCI_Elo {elo}", file=sys.stderr)
            continue
        result.update({"elo": elo, "tc": o.tc, "command": " ".join(command), "move_times": move_times(pgn)})
        results[f"{elo}@{o.tc}"] = result
        with open(results_path, "w") as out:
            json.dump(results, out, indent=1)
    print(markdown_table(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
