#!/usr/bin/env python3
"""Checks that every library file includes only its own folder or a lower one, and no other
folder's private part, and that no library file hands a string literal to Prepare or Execute:
statement texts live in the SQL catalogue (sql/statements.*) and the back ends, so that every
statement is listed and prepared by the schema test, and values travel only as bound parameters.

Usage: check_layers.py [--only <folder>] <source root> <folder> [<folder> ...]
The folders come lowest layer first (TESSALIN_FOLDERS in the top CMakeLists.txt). A file belongs
to the longest listed folder its path starts with ("print/pdf/x.h" to print/pdf, not print).
An include names a file by its path from the root ("model/x.h" or <model/x.h>) or, in quotes, by a
path from the including file's folder ("../model/x.h", "x.h"): the compiler tries the latter first.
An include path with a "src" component is private to the folder that holds that src/. Tests,
benchmarks and fuzz targets (outside the listed folders) may include what they test and are
not checked. With --only, only the files of that folder are checked (the build checks each
library's folder before compiling it; each library's include root refuses upward includes too,
but not the relative form).
Prints one line per broken rule (file, include or call, rule) and exits 1 when there is any.
"""
import pathlib
import posixpath
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# A call of Prepare or Execute; a qualified name (a definition, "MySql::Execute(") is not a call.
STATEMENT_CALL = re.compile(r'(?<![\w:])(Prepare|Execute)\s*\(')
# The files that may write statement texts: the catalogue and the back ends.
STATEMENT_OWNERS = ("sql/statements.h", "sql/statements.cpp", "sql/mysql.cpp", "sql/sqlite.cpp")


def owner(path, folders):
    """The listed folder a repository path belongs to, or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def included(root, rel, quoted, target):
    """The repository path an include names, or None when it leaves the repository."""
    if quoted:
        beside = posixpath.normpath(posixpath.join(posixpath.dirname(rel), target))
        if target.startswith(("./", "../")) or (root / beside).is_file():
            return None if beside.startswith("../") else beside
    return posixpath.normpath(target)


def without_comments(text):
    """The text with comments and the insides of string and character literals blanked (quotes and
    line breaks kept), so that only code is searched."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j, n - 1)
            out.append(c + " " * (j - i - 1) + text[j])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def literal_statements(text):
    """(line, name) of each Prepare or Execute call with a string literal among its arguments."""
    text = without_comments(text)
    for match in STATEMENT_CALL.finditer(text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            c = text[i]
            if c == '"':
                yield text.count("\n", 0, match.start()) + 1, match.group(1)
                break
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            i += 1


def problems(root, folders, only=None):
    rank = {folder: i for i, folder in enumerate(folders)}
    root = pathlib.Path(root)
    tops = [only] if only is not None else sorted({folder.split("/")[0] for folder in folders})
    sources = sorted(path for top in tops for path in (root / top).rglob("*"))
    for source in sources:
        if source.suffix not in (".h", ".hpp", ".cpp", ".cc", ".inc") or not source.is_file():
            continue
        rel = source.relative_to(root).as_posix()
        mine = owner(rel, folders)
        if only is not None and mine != only:
            continue
        text = source.read_text(encoding="utf-8", errors="replace")
        if rel not in STATEMENT_OWNERS:
            for number, name in literal_statements(text):
                yield f"{rel}:{number}: a string literal handed to {name}: statement texts belong to sql/statements.h"
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted = match.group(1) is not None
            written = match.group(1) if quoted else match.group(2)
            target = included(root, rel, quoted, written)
            theirs = owner(target, folders) if target else None
            if theirs is None:
                continue
            where = f'{rel}:{number}: #include "{written}"' if quoted else f"{rel}:{number}: #include <{written}>"
            if rank[theirs] > rank[mine]:
                yield f"{where}: {mine}/ is below {theirs}/ and must not include it"
            parts = target.split("/")
            if "src" in parts[:-1]:
                private = "/".join(parts[: parts.index("src")])
                if not (rel.startswith(private + "/")):
                    yield f"{where}: {private}/src/ is private to {private}/"


def main(argv):
    args = argv[1:]
    only = None
    if args[:1] == ["--only"] and len(args) >= 2:
        only, args = args[1], args[2:]
    if len(args) < 2 or (only is not None and only not in args[1:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = list(problems(args[0], args[1:], only))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
