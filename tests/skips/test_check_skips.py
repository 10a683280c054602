#!/usr/bin/env python3
"""The check of skipped and disabled tests, run on small CTest logs."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_skips.py"


def run(log):
    with tempfile.TemporaryDirectory() as build:
        folder = pathlib.Path(build, "Testing", "Temporary")
        folder.mkdir(parents=True)
        (folder / "LastTest.log").write_text(log)
        result = subprocess.run([sys.executable, str(CHECK), build], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckSkips(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("every test ran", "[       OK ] A.B (1 ms)\n", 0, None),
            ("skipped in one entry, run in another",
             "[  SKIPPED ] X.Shot (0 ms)\n[       OK ] X.Shot (40 ms)\n", 0, None),
            ("skipped everywhere", "[       OK ] A.B (1 ms)\n[  SKIPPED ] X.Shot (0 ms)\n", 1,
             "skipped and never run: X.Shot"),
            ("skipped everywhere but on the list", "[  SKIPPED ] DamagedPictures.ChildLoadsTheFileItIsGiven (0 ms)\n",
             0, None),
            ("a program with disabled tests", "[  PASSED  ] 3 tests.\n\n  YOU HAVE 2 DISABLED TESTS\n\n", 1,
             "2 disabled tests"),
            ("two programs with one each",
             "  YOU HAVE 1 DISABLED TEST\n\n[       OK ] A.B (1 ms)\n  YOU HAVE 1 DISABLED TEST\n", 1,
             "2 disabled tests"),
        ]
        for what, log, code, said in cases:
            with self.subTest(what):
                got, out = run(log)
                self.assertEqual(got, code, out)
                if said:
                    self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
