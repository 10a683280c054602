#!/usr/bin/env python3
"""Writes a header with a store for tests: a class deriving from CTheDocumentImpl that overrides
every pure operation of document/documentimpl.h with a body that records the operation's name in
`calls` and raises CMyException E_NOTIMPL. Tests derive from it and override what they use.

usage: make_test_store.py <documentimpl.h> <output.h>
"""
import re
import sys


def pure_operations(text):
    """The pure declarations, joined to one line each, without 'virtual' and '= 0'."""
    ops = []
    for m in re.finditer(r'virtual\s+([^;{}]*?)\)\s*(const\s*)?=\s*0\s*;', text):
        decl = ' '.join(m.group(1).split()) + ')' + (' const' if m.group(2) else '')
        ops.append(decl)
    return ops


def strip_defaults(decl):
    """Default arguments are the base's; overrides leave them out."""
    out, depth, skipping = [], 0, False
    i = 0
    start = decl.index('(')
    out.append(decl[:start + 1])
    i = start + 1
    while i < len(decl):
        c = decl[i]
        if c in '(<{':
            depth += 1
        elif c in ')>}':
            if depth == 0:  # closing parenthesis of the parameter list
                out.append(decl[i:])
                break
            depth -= 1
        if depth == 0 and c == ',':
            skipping = False
        elif depth == 0 and c == '=':
            skipping = True
            i += 1
            continue
        if not skipping:
            out.append(c)
        i += 1
    return ''.join(out).replace(' )', ')').replace(' ,', ',')


def main(argv):
    text = open(argv[1], encoding='utf-8').read()
    lines = ['#pragma once',
             '// Made by make_test_store.py from document/documentimpl.h: every pure operation records its',
             '// name in `calls` and raises CMyException E_NOTIMPL. Tests derive from TestStoreBase and',
             '// override what they use.',
             '#include "document/documentimpl.h"',
             '#include "foundation/errors/myexception.h"',
             '',
             '#include <string>',
             '#include <vector>',
             '',
             '// The bodies name their parameters as the interface does and use none of them.',
             '#pragma GCC diagnostic push',
             '#pragma GCC diagnostic ignored "-Wunused-parameter"',
             'class TestStoreBase : public CTheDocumentImpl {',
             'public:',
             '    explicit TestStoreBase(CTheDocument *owner = nullptr) : CTheDocumentImpl(owner) {}',
             '    // The names of the operations called that have no body here, in call order.',
             '    mutable std::vector<std::string> calls;',
             '']
    for decl in pure_operations(text):
        name = re.search(r'(\w+)\s*\(', decl).group(1)
        lines.append('    %s override { calls.push_back("%s"); throw CMyException(E_NOTIMPL, "E_NOTIMPL", "%s", 0); }'
                     % (strip_defaults(decl), name, name))
    lines.append('};')
    lines.append('#pragma GCC diagnostic pop')
    out = '\n'.join(lines) + '\n'
    try:
        if open(argv[2], encoding='utf-8').read() == out:
            return 0
    except OSError:
        pass
    open(argv[2], 'w', encoding='utf-8').write(out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
