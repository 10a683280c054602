#!/usr/bin/env python3
"""Compares the operations declared in document/documentimpl.h with the operations table of the
storage-interface map (a markdown file): the same names, under the same topics, in the same order.
The header's operations are read from the lists it includes (document/storageoperations.def) as from
the header itself. Operations added after the map was written may be listed in an additions file,
one "topic | name" a line ('#' starts a comment): they count as rows of the map's topic, anywhere in
it.

usage: check_storage_map.py <map.md> <documentimpl.h> [<additions.txt>]
Exits 0 when they agree; otherwise prints every missing, extra or misplaced name and exits 1.
"""
import os
import re
import sys

# Members of the first topic that a Qt object has without declaring them.
FROM_Q_OBJECT = ['metaObject', 'qt_metacast', 'qt_metacall']
FROM_QOBJECT_BASE = ['event', 'eventFilter', 'timerEvent', 'childEvent', 'customEvent', 'connectNotify',
                     'disconnectNotify']


def map_topics(text):
    """[(topic, [names in row order])] of the section that lists the operations by topic."""
    start = text.index('## 1. Operations by topic')
    end = text.index('\n## 2.', start)
    topics = []
    for line in text[start:end].splitlines():
        heading = re.match(r'### 1\.\d+ (.*?) \(', line)
        if heading:
            topics.append((heading.group(1), []))
            continue
        row = re.match(r'\|\s*\d+[a-z]?\s*\|\s*`([^`]+)`\s*\|', line)
        if row and topics:
            topics[-1][1].append(row.group(1))
    return topics


def header_topics(text):
    """[(topic, [names in declaration order])] of the class; the first topic is the Qt object's."""
    qobject = []
    if re.search(r'\bQ_OBJECT\b', text):
        qobject += FROM_Q_OBJECT
    if re.search(r'class\s+CTheDocumentImpl\s*:\s*public\s+QObject\b', text):
        qobject += FROM_QOBJECT_BASE
    if re.search(r'virtual\s+~CTheDocumentImpl\s*\(', text):
        qobject.insert(min(3, len(qobject)), '~CTheDocumentImpl')
    topics = [('QObject', qobject)]
    # A declaration may run over several lines (a long return type on a line of its own); a list
    # line names the operation after its result.
    pattern = re.compile(r'^\s*// ---- (?P<topic>.*) ----\s*$|^\s*virtual\s+[^(;{}]*?\b(?P<name>\w+)\s*\('
                         r'|^STORAGE_OP\w*\([^,]*,\s*(?P<listed>\w+)\s*,', re.MULTILINE)
    for m in pattern.finditer(text):
        if m.group('topic') is not None:
            topics.append((m.group('topic'), []))
        elif len(topics) > 1:
            topics[-1][1].append(m.group('name') or m.group('listed'))
    return topics


def with_lists(text, root):
    """The header's text with each included operation list (a ".def" named from the repository root)
    in place of its #include line."""
    def read(m):
        return open(os.path.join(root, m.group(1)), encoding='utf-8').read()
    return re.sub(r'^#include "([^"]+\.def)"\s*$', read, text, flags=re.MULTILINE)


def read_additions(text):
    """{topic: [names]} of an additions file."""
    additions = {}
    for line in text.splitlines():
        line = line.split('#', 1)[0].strip()
        if line:
            topic, name = (part.strip() for part in line.split('|'))
            additions.setdefault(topic, []).append(name)
    return additions


def compare(expected, declared, additions=None):
    """The problems found; `additions` ({topic: [names]}) are expected in their topic in no set place."""
    additions = additions or {}
    problems = []
    for topic in additions:
        if topic not in dict(expected):
            problems.append('additions: no such topic in the map: %s' % topic)
    names_e = [t for t, _ in expected]
    names_d = [t for t, _ in declared]
    if names_e != names_d:
        problems.append('topics differ:\n  map:    %s\n  header: %s' % (names_e, names_d))
    declared_by_topic = dict(declared)
    for topic, names in expected:
        got = declared_by_topic.get(topic, [])
        added = additions.get(topic, [])
        for name in added:
            if name in names:
                problems.append('%s: added, but already in the map: %s' % (topic, name))
        for name in names + added:
            if name not in got:
                problems.append('%s: missing %s' % (topic, name))
        for name in got:
            if name not in names and name not in added:
                problems.append('%s: not in the map: %s' % (topic, name))
        for name in set(got):
            if got.count(name) > 1:
                problems.append('%s: declared more than once: %s' % (topic, name))
        common_e = [n for n in names if n in got]
        common_d = [n for n in got if n in names]
        if common_e == sorted(set(common_e), key=common_e.index) and common_e != common_d:
            problems.append('%s: order differs from the map' % topic)
    return problems


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__)
        return 2
    expected = map_topics(open(argv[1], encoding='utf-8').read())
    # The repository root is the folder above the header's folder.
    root = os.path.dirname(os.path.dirname(os.path.abspath(argv[2])))
    declared = header_topics(with_lists(open(argv[2], encoding='utf-8').read(), root))
    additions = read_additions(open(argv[3], encoding='utf-8').read()) if len(argv) == 4 else {}
    problems = compare(expected, declared, additions)
    for p in problems:
        print(p)
    total = sum(len(n) for _, n in expected)
    added = sum(len(n) for n in additions.values())
    print('%d operations in the map, %d added, %d declared' % (total, added, sum(len(n) for _, n in declared)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
