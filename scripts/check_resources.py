#!/usr/bin/env python3
"""Fails when two resource files of the tree list the same resource path. Every library compiles its
own qrc into the one program, where Qt answers a path from whichever file it meets first, so a
picture number drawn twice shows one library's picture in the other's window.
Usage: check_resources.py <source root>"""
import collections
import pathlib
import sys
import xml.etree.ElementTree as ET


def resource_paths(qrc):
    for section in ET.parse(qrc).getroot().iter('qresource'):
        prefix = section.get('prefix', '/').strip('/')
        for entry in section.iter('file'):
            name = (entry.get('alias') or entry.text).strip()
            yield '/'.join(part for part in (prefix, name) if part)


def main(root):
    owners = collections.defaultdict(list)
    for qrc in sorted(pathlib.Path(root).rglob('*.qrc')):
        if 'build' in qrc.relative_to(root).parts[:1]:
            continue
        for path in resource_paths(qrc):
            owners[path].append(str(qrc.relative_to(root)))
    twice = {path: files for path, files in owners.items() if len(files) > 1}
    for path, files in sorted(twice.items()):
        print(':/%s is listed by %s' % (path, ', '.join(files)))
    return 1 if twice else 0


if __name__ == '__main__':
    sys.exit(main(pathlib.Path(sys.argv[1])))
