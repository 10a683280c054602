#!/usr/bin/env python3
"""Fails when a test of the last CTest run was skipped and never ran, unless tests/skips-allowed.txt
lists it, and when a test program holds disabled tests (GoogleTest's DISABLED_ prefix), which never
run and are never reported as skipped.

A GoogleTest case skipped in one entry is fine when another entry ran it: the tests that need an X
server skip in the plain run and run in the *UnderXvfb entries, those of file permissions run as an
unprivileged user. Reads every entry's output from <build>/Testing/Temporary/LastTest.log.
Usage: check_skips.py <build folder>
"""
import fnmatch
import os
import re
import sys

RAN = re.compile(r'^\[       OK \] (\S+)', re.M)
SKIPPED = re.compile(r'^\[  SKIPPED \] (\S+) \(', re.M)
DISABLED = re.compile(r'^  YOU HAVE (\d+) DISABLED TESTS?$', re.M)


def allowed_patterns(path):
    """The list's patterns: one a line, # starts a comment."""
    with open(path) as f:
        return [line.split('#', 1)[0].strip() for line in f if line.split('#', 1)[0].strip()]


def main():
    build = sys.argv[1]
    with open(os.path.join(build, 'Testing', 'Temporary', 'LastTest.log'), errors='replace') as f:
        log = f.read()
    ran = set(RAN.findall(log))
    skipped = set(SKIPPED.findall(log))
    allowed = allowed_patterns(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests',
                                            'skips-allowed.txt'))
    never_ran = sorted(t for t in skipped - ran if not any(fnmatch.fnmatchcase(t, p) for p in allowed))
    for test in never_ran:
        print('skipped and never run:', test)
    print('%d tests skipped in some entry, %d of them never ran and are not allowed to' %
          (len(skipped), len(never_ran)))
    disabled = sum(int(n) for n in DISABLED.findall(log))
    if disabled:
        print('%d disabled tests reported (git grep DISABLED_ tests/): mend them or delete them' % disabled)
    return 1 if never_ran or disabled else 0


if __name__ == '__main__':
    sys.exit(main())
