#!/usr/bin/env python3
"""Writes the base class of the job file store: it overrides every pure operation of
document/documentimpl.h that filestore/documentgqv.h does not declare, each body raising the
store's "not stored yet" failure. An operation leaves this list by being declared in documentgqv.h.

usage: make_pending_operations.py <documentimpl.h> <documentgqv.h> <make_test_store.py dir> <output.h>
"""
import re
import sys


def main(argv):
    sys.path.insert(0, argv[3])
    from make_test_store import pure_operations, strip_defaults  # one parser for both generated headers

    interface = open(argv[1], encoding='utf-8').read()
    # Without comments: a parenthesis in the comment above a declaration would hide its name.
    store = re.sub(r'//[^\n]*', '', open(argv[2], encoding='utf-8').read())
    declared = set(re.findall(r'(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?override', store))
    lines = ['#pragma once',
             '// Made by make_pending_operations.py: the storage operations the job file store does not',
             '// implement yet, each raising CMyException E_NOTIMPL through RaiseNotStoredYet.',
             '#include "document/documentimpl.h"',
             '',
             '// Raises CMyException E_NOTIMPL naming the operation.',
             '[[noreturn]] void RaiseNotStoredYet(const char *operation);',
             '',
             '#pragma GCC diagnostic push',
             '#pragma GCC diagnostic ignored "-Wunused-parameter"',
             'class GqvPendingOperations : public CTheDocumentImpl {',
             'public:',
             '    using CTheDocumentImpl::CTheDocumentImpl;',
             '']
    for decl in pure_operations(interface):
        name = re.search(r'(\w+)\s*\(', decl).group(1)
        if name in declared:
            continue
        lines.append('    %s override { RaiseNotStoredYet("%s"); }' % (strip_defaults(decl), name))
    lines += ['};', '#pragma GCC diagnostic pop']
    out = '\n'.join(lines) + '\n'
    try:
        if open(argv[4], encoding='utf-8').read() == out:
            return 0
    except OSError:
        pass
    open(argv[4], 'w', encoding='utf-8').write(out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
