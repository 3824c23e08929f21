#!/usr/bin/env python3
"""The unbalanced opening book's tool with the real engine at a small node
budget: every kept position is legal, not over, and scores inside the window
when searched again; the book does not depend on the number of workers; a
window nothing reaches gives up after the candidates allowed and writes an
empty book.

  tests/tools/unbalanced_book.py --engine build/tessaryn-pext --openings ../shared/openings"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import resources  # noqa: E402

if not resources.import_python_chess("unbalanced book"):
    sys.exit(0)
import chess  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from uci_engine import UciEngine  # noqa: E402

TOOL = os.path.join(HERE, "..", "..", "tools", "match", "unbalanced_book.py")
NODES = 3000
WINDOW = (60, 200)


def make_book(folder, name, *args):
    out = os.path.join(folder, name)
    done = subprocess.run([sys.executable, TOOL, "--engine", ARGS.engine, "--out", out, "--nodes", str(NODES),
                           "--openings", os.path.join(ARGS.openings, "noob_3moves.epd"), *args],
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"unbalanced_book.py failed:\n{done.stdout}{done.stderr}")
    with open(out) as f:
        return f.read().splitlines()


class UnbalancedBook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        window = ["--min-score", str(WINDOW[0]), "--max-score", str(WINDOW[1])]
        cls.book = make_book(cls.folder.name, "one.epd", "--positions", "6", "--workers", "1", *window)
        cls.book_by_three = make_book(cls.folder.name, "three.epd", "--positions", "6", "--workers", "3", *window)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_positions_are_legal_and_unbalanced(self):
        self.assertEqual(len(self.book), 6)
        engine = UciEngine([ARGS.engine]).handshake([("Hash", 16)])
        try:
            for fen in self.book:
                board = chess.Board(fen)
                self.assertTrue(board.is_valid(), fen)
                self.assertFalse(board.is_game_over(), fen)
                self.assertEqual(board.fen(en_passant="fen"), fen)
                engine.send("ucinewgame")
                engine.send(f"position fen {fen}")
                _, score = engine.search(f"go nodes {NODES}", exact_only=True)
                self.assertIsNotNone(score, fen)
                self.assertTrue(WINDOW[0] <= abs(score) <= WINDOW[1], f"{fen}: {score}")
        finally:
            engine.finish(10)

    def test_the_book_does_not_depend_on_the_workers(self):
        self.assertEqual(self.book, self.book_by_three)
        self.assertEqual(len(set(self.book)), len(self.book))

    def test_an_unreachable_window_gives_up_with_an_empty_book(self):
        book = make_book(self.folder.name, "none.epd", "--positions", "3", "--max-candidates", "8",
                         "--min-score", "50000", "--max-score", "60000")
        self.assertEqual(book, [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--openings", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
