#!/usr/bin/env python3
"""The check of skipped and disabled tests, run on small CTest projects and their logs."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_skips.py"


def run(log, tests):
    """Runs the check over a build folder whose CTest project holds `tests` ({name: disabled}) and
    whose last run wrote `log`."""
    with tempfile.TemporaryDirectory() as root:
        source, build = pathlib.Path(root, "source"), pathlib.Path(root, "build")
        source.mkdir()
        lines = ["cmake_minimum_required(VERSION 3.20)", "project(fixture NONE)", "enable_testing()"]
        for name, disabled in tests.items():
            lines.append("add_test(NAME %s COMMAND true)" % name)
            if disabled:
                lines.append("set_tests_properties(%s PROPERTIES DISABLED TRUE)" % name)
        (source / "CMakeLists.txt").write_text("\n".join(lines) + "\n")
        subprocess.run(["cmake", "-S", str(source), "-B", str(build)], check=True, capture_output=True)
        folder = build / "Testing" / "Temporary"
        folder.mkdir(parents=True)
        (folder / "LastTest.log").write_text(log)
        result = subprocess.run([sys.executable, str(CHECK), str(build)], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


class CheckSkips(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("every test ran", "[       OK ] A.B (1 ms)\n", {"A.B": False}, 0, None),
            ("skipped in one entry, run in another",
             "[  SKIPPED ] X.Shot (0 ms)\n[       OK ] X.Shot (40 ms)\n", {"X.Shot": False}, 0, None),
            ("skipped everywhere", "[       OK ] A.B (1 ms)\n[  SKIPPED ] X.Shot (0 ms)\n",
             {"A.B": False, "X.Shot": False}, 1, "skipped and never run: X.Shot"),
            ("skipped everywhere but on the list", "[  SKIPPED ] DamagedPictures.ChildLoadsTheFileItIsGiven (0 ms)\n",
             {"DamagedPictures.ChildLoadsTheFileItIsGiven": False}, 0, None),
            ("a disabled test", "[       OK ] A.B (1 ms)\n", {"A.B": False, "A.Later": True}, 1, "disabled: A.Later"),
        ]
        for what, log, tests, code, said in cases:
            with self.subTest(what):
                got, out = run(log, tests)
                self.assertEqual(got, code, out)
                if said:
                    self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
