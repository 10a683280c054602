#!/usr/bin/env python3
"""Fails when a test of the last CTest run was skipped and never ran, unless tests/skips-allowed.txt
lists it, and when a test is disabled (GoogleTest's DISABLED_ prefix, which CTest registers as a
disabled test): either never runs, and neither is reported as a failure.

A GoogleTest case skipped in one entry is fine when another entry ran it: the tests that need an X
server skip in the plain run and run in the *UnderXvfb entries, those of file permissions run as an
unprivileged user. Reads every entry's output from <build>/Testing/Temporary/LastTest.log and the
tests' properties from `ctest --show-only=json-v1` in the build folder.
Usage: check_skips.py <build folder>
"""
import fnmatch
import json
import os
import re
import subprocess
import sys

RAN = re.compile(r'^\[       OK \] (\S+)', re.M)
SKIPPED = re.compile(r'^\[  SKIPPED \] (\S+) \(', re.M)


def allowed_patterns(path):
    """The list's patterns: one a line, # starts a comment."""
    with open(path) as f:
        return [line.split('#', 1)[0].strip() for line in f if line.split('#', 1)[0].strip()]


def disabled_tests(build):
    """The names of the tests CTest holds as disabled."""
    listing = subprocess.run(['ctest', '--show-only=json-v1'], cwd=build, capture_output=True, text=True,
                             check=True)
    return sorted(test['name'] for test in json.loads(listing.stdout)['tests']
                  if any(p['name'] == 'DISABLED' and p['value'] for p in test.get('properties', [])))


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
    disabled = disabled_tests(build)
    for test in disabled:
        print('disabled:', test)
    return 1 if never_ran or disabled else 0


if __name__ == '__main__':
    sys.exit(main())
