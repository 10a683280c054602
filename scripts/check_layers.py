#!/usr/bin/env python3
"""Checks that every library file includes only its own folder or a lower one, and no other
folder's private part.

Usage: check_layers.py <source root> <folder> [<folder> ...]
The folders come lowest layer first (TESSALIN_FOLDERS in the top CMakeLists.txt). A file belongs
to the longest listed folder its path starts with ("app/controls/x.h" to app/controls, not app).
An include path with a "src" component is private to the folder that holds that src/. Tests,
benchmarks and fuzz targets (outside the listed folders) may include what they test and are
not checked.
Prints one line per broken rule (file, include, rule) and exits 1 when there is any.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def owner(path, folders):
    """The listed folder a repository path belongs to, or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def problems(root, folders):
    rank = {folder: i for i, folder in enumerate(folders)}
    root = pathlib.Path(root)
    tops = sorted({folder.split("/")[0] for folder in folders})
    sources = sorted(path for top in tops for path in (root / top).rglob("*"))
    for source in sources:
        if source.suffix not in (".h", ".hpp", ".cpp", ".cc", ".inc") or not source.is_file():
            continue
        rel = source.relative_to(root).as_posix()
        mine = owner(rel, folders)
        for number, line in enumerate(source.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            theirs = owner(target, folders)
            if theirs is None:
                continue
            where = f"{rel}:{number}: #include \"{target}\""
            if rank[theirs] > rank[mine]:
                yield f"{where}: {mine}/ is below {theirs}/ and must not include it"
            parts = target.split("/")
            if "src" in parts[:-1]:
                private = "/".join(parts[: parts.index("src")])
                if not (rel.startswith(private + "/")):
                    yield f"{where}: {private}/src/ is private to {private}/"


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = list(problems(argv[1], argv[2:]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
