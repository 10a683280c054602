#!/usr/bin/env python3
"""Writes a header with a store for tests: a class deriving from CTheDocumentImpl that overrides
every operation each store implements (the pure ones of document/storageoperations.def) with a body that records the operation's name in
`calls` and raises CMyException E_NOTIMPL. Tests derive from it and override what they use.

usage: make_test_store.py <storageoperations.def> <output.h>
"""
import re
import sys


def split_top(text):
    """The comma-separated parts of `text` that no bracket encloses."""
    parts, depth, cur = [], 0, ''
    for c in text:
        if c in '(<{':
            depth += 1
        elif c in ')>}':
            depth -= 1
        if c == ',' and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += c
    parts.append(cur.strip())
    return parts


def pure_operations(text):
    """The operations each store implements (STORAGE_OP and STORAGE_OP_OWN lines), one declaration
    each without default arguments (they are the base's)."""
    ops = []
    for m in re.finditer(r'^STORAGE_OP(?:_OWN)?\(', text, re.MULTILINE):
        depth, i = 1, m.end()
        while depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        result, name, params, _ = split_top(' '.join(text[m.end():i - 1].split()))
        params = re.sub(r'\s*STORAGE_DEFAULT\((?:[^()]|\([^()]*\))*\)', '', params)
        ops.append('%s %s%s' % (result, name, params))
    return ops


def main(argv):
    text = open(argv[1], encoding='utf-8').read()
    lines = ['#pragma once',
             '// Made by make_test_store.py from document/storageoperations.def: every pure operation records its',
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
                     % (decl, name, name))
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
