#!/usr/bin/env python3
"""A short SPSA run of the real engine under fastchess through the tuner's
command line: a config written from the engine's own options, two iterations
of one game pair at 2000 nodes a move, then a second start that finds the
run complete.

  tests/tools/spsa_smoke.py --engine build/tessaryn-pext --fastchess ../shared/fastchess/fastchess \\
                            --openings ../shared/openings"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SPSA = os.path.join(HERE, "..", "..", "tools", "match", "spsa.py")
TUNED = "ContemptDrawPenalty"


def tuner(*args):
    done = subprocess.run([sys.executable, SPSA, *args], capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"spsa.py {' '.join(args)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


class SmokeRun(unittest.TestCase):
    def test_two_iterations_with_the_engine(self):
        with tempfile.TemporaryDirectory() as folder:
            config = json.loads(tuner("config", "--engine", ARGS.engine, "--match", f"^{TUNED}$"))
            self.assertEqual([p["name"] for p in config["parameters"]], [TUNED])
            config.update(iterations=2, pairs=1, nodes=2000, concurrency=2, fastchess=ARGS.fastchess,
                          book=os.path.join(ARGS.openings, "noob_3moves.epd"))
            config_path = os.path.join(folder, "config.json")
            with open(config_path, "w") as f:
                json.dump(config, f)

            output = tuner("run", config_path)
            print(output)
            with open(os.path.join(folder, "state.json")) as f:
                state = json.load(f)
            self.assertEqual(state["iteration"], 2)
            self.assertIn("iteration 2/2", output)
            tuned = config["parameters"][0]
            for record in state["history"]:
                result = record["result"]
                self.assertEqual(result["wins"] + result["draws"] + result["losses"], 2)
                self.assertEqual(sum(result["penta"]), 1)
                self.assertTrue(tuned["min"] <= record["theta"][TUNED] <= tuned["max"])

            tuner("run", config_path)
            with open(os.path.join(folder, "state.json")) as f:
                self.assertEqual(json.load(f), state, "a complete run is left as it was")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--fastchess", required=True)
    parser.add_argument("--openings", required=True, help="the folder of the opening books")
    ARGS, rest = parser.parse_known_args()
    ARGS.engine = os.path.abspath(ARGS.engine)
    unittest.main(argv=[sys.argv[0]] + rest)
