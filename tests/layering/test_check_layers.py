#!/usr/bin/env python3
"""The include check itself, run on small fixture trees."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
FOLDERS = ["platform", "imaging", "foundation", "app/controls", "model", "app", "sql"]


def run(files, only=()):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        result = subprocess.run([sys.executable, str(CHECK), *only, root, *FOLDERS], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("own and lower folders pass",
             {"model/a.h": '#include "model/b.h"\n#include "foundation/archive.h"\n#include <QString>\n'}, 0, []),
            ("an upward include names file, include and rule",
             {"foundation/x.cpp": '#include "model/joblist.h"\n'}, 1,
             ['foundation/x.cpp:1: #include "model/joblist.h": foundation/ is below model/ and must not include it']),
            ("app/controls is below model though app is above it",
             {"app/controls/grid.cpp": '#include "model/joblist.h"\n', "model/y.h": '#include "app/controls/grid.h"\n'}, 1,
             ['app/controls/grid.cpp:1: #include "model/joblist.h": app/controls/ is below model/ and must not include it']),
            ("another folder's src/ is private",
             {"model/z.cpp": '#include "imaging/src/bitmap.h"\n'}, 1,
             ['model/z.cpp:1: #include "imaging/src/bitmap.h": imaging/src/ is private to imaging/']),
            ("a sub-folder's src/ is private to that sub-folder",
             {"platform/registry.cpp": '#include "platform/storage/src/docfile.h"\n',
              "platform/storage/compoundfile.cpp": '#include "platform/storage/src/docfile.h"\n'}, 1,
             ['platform/registry.cpp:1: #include "platform/storage/src/docfile.h": platform/storage/src/ is private to platform/storage/']),
            ("an upward include in angle brackets",
             {"foundation/x.cpp": '#include <model/joblist.h>\n'}, 1,
             ['foundation/x.cpp:1: #include <model/joblist.h>: foundation/ is below model/ and must not include it']),
            ("an upward include by a path from the including file",
             {"foundation/sub/x.cpp": '#include "../../model/joblist.h"\n', "model/joblist.h": ""}, 1,
             ['foundation/sub/x.cpp:1: #include "../../model/joblist.h": foundation/ is below model/ and must not include it']),
            ("a relative include of a lower folder or a neighbour passes; one leaving the root is not ours",
             {"model/x.cpp": '#include "../foundation/archive.h"\n#include "x.h"\n#include "../../outside.h"\n',
              "model/x.h": ""}, 0, []),
            ("a neighbour in the same folder wins over the root, as with the compiler",
             {"model/app/x.h": "", "model/y.cpp": '#include "app/x.h"\n'}, 0, []),
            ("another folder's src/ reached by a relative path is private",
             {"model/z.cpp": '#include "../imaging/src/bitmap.h"\n'}, 1,
             ['model/z.cpp:1: #include "../imaging/src/bitmap.h": imaging/src/ is private to imaging/']),
            ("tests, benchmarks and fuzz targets may include what they test",
             {"tests/imaging/t.cpp": '#include "imaging/src/bitmap.h"\n', "bench/b.cpp": '#include "app/x.h"\n',
              "fuzz/model/f.cpp": '#include "platform/storage/src/docfile.h"\n'}, 0, []),
            ("a literal handed to Execute or Prepare, on the call's line or a later one",
             {"sql/store.cpp": 'void f(sql::Server &s) {\n    s.Execute("DELETE FROM Jobs");\n'
                               '    auto p = s.Prepare(\n        Where("SELECT ") + x, 1);\n    Execute("COMMIT");\n}\n'}, 1,
             ["sql/store.cpp:2: a string literal handed to Execute: statement texts belong to sql/statements.h",
              "sql/store.cpp:3: a string literal handed to Prepare: statement texts belong to sql/statements.h",
              "sql/store.cpp:5: a string literal handed to Execute: statement texts belong to sql/statements.h"]),
            ("catalogue names, comments, definitions, character literals and the catalogue itself pass",
             {"sql/store.cpp": 's.Execute(statements::kBegin); // s.Execute("not a call")\n'
                               '/* p->Prepare("nor this") */ s.Prepare(Compose(\'"\', \'\\\'\'), 2);\n'
                               'std::unique_ptr<Result> MySql::Execute(const std::string &sql) { return {}; }\n'
                               'const char *t = "Execute(";\n',
              "sql/statements.cpp": 'x.Execute("SELECT 1");\n', "tests/sql/t.cpp": 's.Execute("SELECT 1");\n'},
             0, []),
        ]
        for what, files, code, lines in cases:
            with self.subTest(what):
                got_code, out = run(files)
                self.assertEqual(got_code, code, out)
                self.assertEqual(out.splitlines(), lines)

    def test_only_one_folder(self):
        files = {"foundation/x.cpp": '#include "model/joblist.h"\n', "app/controls/y.cpp": '#include "app/z.h"\n',
                 "app/w.cpp": '#include "model/joblist.h"\n'}
        cases = [
            ("the folder's own files", "foundation", 1,
             ['foundation/x.cpp:1: #include "model/joblist.h": foundation/ is below model/ and must not include it']),
            ("a sub-folder listed on its own", "app/controls", 1,
             ['app/controls/y.cpp:1: #include "app/z.h": app/controls/ is below app/ and must not include it']),
            ("not the files of a sub-folder listed on its own", "app", 0, []),
            ("a folder with nothing wrong", "model", 0, []),
        ]
        for what, folder, code, lines in cases:
            with self.subTest(what):
                got_code, out = run(files, ["--only", folder])
                self.assertEqual(got_code, code, out)
                self.assertEqual(out.splitlines(), lines)


if __name__ == "__main__":
    unittest.main()
