#!/usr/bin/env python3
"""The SPSA tuner (tools/match/spsa.py) on a simulated match whose optimum is
known, and its reading of fastchess's output.

  tests/tools/test_spsa.py [unittest arguments]"""
import importlib.util
import json
import os
import random
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "match"))
import spsa  # noqa: E402

DATA = os.path.join(HERE, "..", "data")

# The simulated engine loses ELO_SCALE Elo per squared width its values are from the optimum.
ELO_SCALE = 400
DRAW_SHARE = 0.3


def toy_player(optimum, width):
    """A match player whose games theta+ wins with the expected score its Elo over theta- gives, seeded."""
    def elo(values):
        return -ELO_SCALE * sum(((values[name] - optimum[name]) / width[name]) ** 2 for name in optimum)

    def play(plus, minus, pairs, seed):
        rng = random.Random(seed)
        expected = 1 / (1 + 10 ** ((elo(minus) - elo(plus)) / 400))
        points = []
        for _ in range(2 * pairs):
            draw = rng.random() < DRAW_SHARE
            points.append(0.5 if draw else float(rng.random() < expected))
        pair_points = [points[i] + points[i + 1] for i in range(0, len(points), 2)]
        return {"wins": points.count(1.0), "draws": points.count(0.5), "losses": points.count(0.0),
                "penta": [pair_points.count(p / 2) for p in range(5)]}
    return play


# Reduction starts far below its optimum; Margin's optimum lies beyond its max, so it must stop at the max.
OPTIMUM = {"Reduction": 650, "Margin": 150}
WIDTH = {"Reduction": 200, "Margin": 100}


def toy_config(iterations, **changes):
    return spsa.complete_config({
        "iterations": iterations, "pairs": 8, "seed": 3,
        "parameters": [{"name": "Reduction", "start": 100, "min": 0, "max": 1000, "c_end": 50, "r_end": 0.02},
                       {"name": "Margin", "start": -80, "min": -100, "max": 100, "c_end": 10, "r_end": 0.02}],
        **changes})


class Interrupted(Exception):
    pass


def stopping_at(iteration, play):
    """play, but raising Interrupted when asked for the match of the given iteration (counted from 0)."""
    calls = []

    def stopping(*args):
        if len(calls) == iteration:
            raise Interrupted()
        calls.append(args)
        return play(*args)
    return stopping


class ToyRun(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.folder.name, "state.json")
        self.play = toy_player(OPTIMUM, WIDTH)

    def tearDown(self):
        self.folder.cleanup()

    def test_reaches_the_optimum_and_keeps_within_bounds(self):
        config = toy_config(200)
        state = spsa.run(config, self.state, self.play, report=lambda text: None)
        theta = state["theta"]
        print(f"\ntoy run of 200 iterations: start Reduction=100 Margin=-80, optimum Reduction=650 "
              f"Margin=150 (beyond max 100), final Reduction={theta['Reduction']:.1f} Margin={theta['Margin']:.1f}")
        self.assertLess(abs(theta["Reduction"] - OPTIMUM["Reduction"]), 50)
        self.assertGreater(theta["Margin"], 90)
        for p in config["parameters"]:
            for record in state["history"]:
                for values in (record["theta"], record["plus"], record["minus"]):
                    self.assertTrue(p["min"] <= values[p["name"]] <= p["max"], (p["name"], record))
        self.assertIn(100, [record["theta"]["Margin"] for record in state["history"]], "Margin was held at its max")

    def test_stopped_and_resumed_run_follows_the_unbroken_path(self):
        config = toy_config(30)
        unbroken = spsa.run(config, os.path.join(self.folder.name, "unbroken.json"), self.play, lambda text: None)
        with self.assertRaises(Interrupted):
            spsa.run(config, self.state, stopping_at(12, self.play), lambda text: None)
        with open(self.state) as f:
            self.assertEqual(json.load(f)["iteration"], 12)
        resumed = spsa.run(config, self.state, self.play, lambda text: None)
        self.assertEqual(resumed["history"], unbroken["history"])
        self.assertEqual(resumed["theta"], unbroken["theta"])

    def test_resume_refuses_another_config_but_not_another_concurrency(self):
        spsa.run(toy_config(3), self.state, self.play, lambda text: None)
        for changed in (toy_config(4), toy_config(3, seed=4), toy_config(3, pairs=2)):
            with self.assertRaises(ValueError):
                spsa.run(changed, self.state, self.play, lambda text: None)
        spsa.run(toy_config(3, concurrency=6), self.state, self.play, lambda text: None)

    def test_last_iteration_uses_c_end_and_r_end(self):
        config = toy_config(50)
        for p, (a_k, c_k) in zip(config["parameters"], spsa.gains(config, config["iterations"] - 1)):
            self.assertAlmostEqual(c_k, p["c_end"])
            self.assertAlmostEqual(a_k / c_k ** 2, p["r_end"])

    def test_bad_configs_are_refused(self):
        good = toy_config(5)
        cases = [{**good, "iterations": 0}, {**good, "parameters": []},
                 {**good, "parameters": [{**good["parameters"][0], "start": 2000}]},
                 {**good, "parameters": [{**good["parameters"][0], "c_end": 0}]},
                 {**good, "parameters": [{"name": "Reduction", "start": 1, "min": 0, "max": 2}]},
                 {**good, "pair": 2}, {**good, "parameters": [{**good["parameters"][0], "c": 5}]}]
        for config in cases:
            with self.subTest(config=config), self.assertRaises(ValueError):
                spsa.complete_config(config)

    @unittest.skipUnless(importlib.util.find_spec("matplotlib"), "matplotlib is not installed")
    def test_plot_writes_a_png(self):
        state = spsa.run(toy_config(5), self.state, self.play, lambda text: None)
        out = os.path.join(self.folder.name, "path.png")
        spsa.plot(state, out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class FastchessOutput(unittest.TestCase):
    # fastchess's output of the command fastchess_command builds: 12 pairs at 2000 nodes a move, the engine
    # with ContemptDrawPenalty=100 as theta+ against itself with -100; a report after 18 games, the last after 24.
    with open(os.path.join(DATA, "fastchess_spsa_match.txt")) as f:
        SAMPLE = f.read()

    def test_reads_the_last_report(self):
        self.assertEqual(spsa.parse_fastchess(self.SAMPLE),
                         {"wins": 11, "draws": 7, "losses": 6, "penta": [1, 1, 5, 2, 3]})

    def test_output_without_a_report_is_refused(self):
        cut = self.SAMPLE[:self.SAMPLE.index("Results of")]
        with self.assertRaises(ValueError):
            spsa.parse_fastchess(cut)

    def test_spin_options_matching_the_pattern(self):
        uci = ("id name Tessaryn\n"
               "option name Hash type spin default 16 min 1 max 33554432\n"
               "option name ContemptDrawPenalty type spin default 0 min -300 max 300\n"
               "option name ContemptComplexity type spin default -5 min -100 max 100\r\n"
               "option name ContemptCheck type check default false\n"
               "option name Move Overhead type spin default 100 min 0 max 10000\n"
               "uciok\n")
        self.assertEqual(spsa.spin_options(uci, "^Contempt"),
                         [("ContemptDrawPenalty", 0, -300, 300), ("ContemptComplexity", -5, -100, 100)])
        self.assertEqual(spsa.spin_options(uci, "Overhead"), [("Move Overhead", 100, 0, 10000)])


if __name__ == "__main__":
    unittest.main()
