#!/usr/bin/env python3
"""The include roots and the layer check in a build: a two-folder fixture tree made with the
project's cmake/Tessalin.cmake, where low/ includes high/ in each form an include can take."""
import json
import pathlib
import shutil
import subprocess
import tempfile
import unittest

REPO = pathlib.Path(__file__).resolve().parents[2]

TREE = {
    "CMakeLists.txt": f"""cmake_minimum_required(VERSION 3.18)
project(LayersFixture LANGUAGES CXX)
set(TESSALIN_FOLDERS low high)
include({REPO.as_posix()}/cmake/Tessalin.cmake)
add_subdirectory(low)
add_subdirectory(high)
""",
    "low/CMakeLists.txt": "tessalin_library(low)\n",
    "low/base.h": "#pragma once\ninline int base() { return 1; }\n",
    "low/up.cpp": "int up() { return 0; }\n",
    "high/CMakeLists.txt": "tessalin_library(high DEPS low)\n",
    "high/top.h": "#pragma once\ninline int top() { return 2; }\n",
    # Downward in every form: always builds.
    "high/use.cpp": '#include "low/base.h"\n#include <low/base.h>\n#include "../low/base.h"\nint use() { return base(); }\n',
}


class BuildLayers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.root = pathlib.Path(cls.dir.name, "src")
        cls.build = pathlib.Path(cls.dir.name, "build")
        for name, text in TREE.items():
            path = cls.root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        configure = subprocess.run(["cmake", "-S", str(cls.root), "-B", str(cls.build), "-G", "Ninja",
                                    "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                                   capture_output=True, text=True)
        assert configure.returncode == 0, configure.stdout + configure.stderr

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def build_with(self, include):
        (self.root / "low/up.cpp").write_text(f"{include}\nint up() {{ return 0; }}\n")
        result = subprocess.run(["cmake", "--build", str(self.build)], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def compile_alone(self):
        """low/up.cpp compiled as the build compiles it (in low's batch), without the check that runs first."""
        commands = json.loads((self.build / "compile_commands.json").read_text())
        command = next(c for c in commands if "/low.dir/" in c["command"])
        result = subprocess.run(command["command"], shell=True, cwd=command["directory"], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_upward_includes_fail_in_every_form(self):
        cases = [
            ("from the root, in quotes", '#include "high/top.h"', True),
            ("from the root, in angle brackets", "#include <high/top.h>", True),
            # The compiler finds this one beside the file; the check refuses it.
            ("from the including file", '#include "../high/top.h"', False),
        ]
        for what, include, compiler_refuses in cases:
            with self.subTest(what):
                code, out = self.build_with(include)
                self.assertNotEqual(code, 0, out)
                self.assertIn(f"low/up.cpp:1: {include}: low/ is below high/ and must not include it", out)
                if compiler_refuses:
                    code, out = self.compile_alone()
                    self.assertNotEqual(code, 0, out)
                    self.assertIn("high/top.h: No such file or directory", out)

    def test_without_upward_includes_the_tree_builds(self):
        code, out = self.build_with('#include "low/base.h"')
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    if shutil.which("cmake") is None or shutil.which("ninja") is None:
        raise SystemExit("cmake and ninja are needed")
    unittest.main()
