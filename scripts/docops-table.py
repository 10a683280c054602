#!/usr/bin/env python3
"""Makes the table of docs/document-operations.md: for each `CTheDocument::X` and
`CTheDocumentImpl::X` that the reference texts given name, the name this code gives it and the file
where it lives. The file's text above its marker line stays as it is; below it the script writes the
counts and the table.

usage: docops-table.py <text.md>... [--out docs/document-operations.md]

Run from anywhere; the code is read from the repository the script is in. A name the code has as a
member of CTheDocument (document/document.h), a storage operation (document/storageoperations.def), a
member of the storage interface (document/documentimpl.h, for CTheDocumentImpl names) or a free
function taking the document is found by itself. Every other name is answered by
scripts/docops-names.txt ("reference name | ours | note"; its head says the forms of ours). The
script fails, naming them, when a name is answered by neither or the names file points at something
the code lacks, so a renamed or removed operation shows the next time the table is made.
"""
import argparse
import glob
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES_FILE = os.path.join(HERE, 'docops-names.txt')
DOCUMENT_H = 'document/document.h'
IMPL_H = 'document/documentimpl.h'
OPERATIONS = 'document/storageoperations.def'
COMMANDS_H = 'document/commands/documentcommands.h'
# Folders whose headers are not the program's.
NOT_PROGRAM = ('tests/', 'bench/', 'fuzz/', 'build')
# The texts' placeholder for any forwarded operation.
PLACEHOLDERS = {'X'}


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def reference_names(paths):
    """{(class, name): [text numbers]} of the texts; a text's number is the one its file name ends in."""
    names = {}
    for path in paths:
        number = int(re.search(r'(\d+)\.md$', path).group(1))
        for m in re.finditer(r'\b(CTheDocument(?:Impl)?)::(~?[A-Za-z_]\w*)', read(path)):
            if m.group(2) not in PLACEHOLDERS:
                numbers = names.setdefault((m.group(1), m.group(2)), [])
                if number not in numbers:
                    numbers.append(number)
    return names


def class_members(text, cls):
    """Names declared as functions in the body of class `cls` at the class's own indentation."""
    start = re.search(r'^class %s\b[^;]*?\{' % cls, text, re.MULTILINE)
    end = text.index('\n};', start.end())
    body = text[start.end():end]
    return set(re.findall(r'^    (?![/\s])(?:[^;(){}=/]*?[\s*&])?(~?\w+)\s*\(', body, re.MULTILINE))


def split_top(text):
    """The comma-separated parts of `text` that no bracket encloses."""
    parts, depth, cur = [], 0, ''
    for c in text:
        depth += {'(': 1, '<': 1, '{': 1, ')': -1, '>': -1, '}': -1}.get(c, 0)
        if c == ',' and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += c
    parts.append(cur.strip())
    return parts


def storage_operations(text):
    """{name: kind} of the operation list (kind STORAGE_OP, STORAGE_OP_OWN, ...)."""
    ops = {}
    for m in re.finditer(r'^(STORAGE_OP\w*)\(', text, re.MULTILINE):
        depth, i = 1, m.end()
        while depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        ops[split_top(' '.join(text[m.end():i - 1].split()))[1]] = m.group(1)
    return ops


def free_functions(root):
    """{name: header} of the functions declared at namespace level that take the document."""
    found = {}
    for path in sorted(glob.glob(os.path.join(root, '**', '*.h'), recursive=True)):
        rel = os.path.relpath(path, root)
        if rel.startswith(NOT_PROGRAM):
            continue
        text = read(path)
        pattern = r'^(?![/#\s])(?:[^;(){}=/]*?[\s*&])?(\w+)\s*\(([^;{]*)\)\s*(?:;|\{)'
        for m in re.finditer(pattern, text, re.MULTILINE):
            if re.search(r'\bCTheDocument\s*[&*]', m.group(2)):
                found.setdefault(m.group(1), rel)
    return found


def command_ids(text):
    return {name: value for name, value in re.findall(r'constexpr UINT (k\w+) = (\d+);', text)}


def member_file(root, name):
    """The file under document/ that defines CTheDocument::name; the header for an inline member."""
    pattern = re.compile(r'^[^\s/].*\bCTheDocument::%s\s*\(' % re.escape(name), re.MULTILINE)
    for path in sorted(glob.glob(os.path.join(root, 'document', '**', '*.cpp'), recursive=True)):
        if pattern.search(read(path)):
            return os.path.relpath(path, root)
    return DOCUMENT_H


def read_names(path):
    """{reference name: (ours, note)} of the names file."""
    names = {}
    for number, line in enumerate(read(path).splitlines(), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        parts = [p.strip() for p in line.split('|')]
        if len(parts) not in (2, 3) or not parts[0] or not parts[1]:
            sys.exit('%s:%d: expected "reference name | ours | note"' % (path, number))
        names[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else '')
    return names


class Code:
    """What the code has under each name."""

    def __init__(self, root):
        self.root = root
        self.members = class_members(read(os.path.join(root, DOCUMENT_H)), 'CTheDocument')
        self.impl = class_members(read(os.path.join(root, IMPL_H)), 'CTheDocumentImpl')
        self.operations = storage_operations(read(os.path.join(root, OPERATIONS)))
        self.functions = free_functions(root)
        self.commands = command_ids(read(os.path.join(root, COMMANDS_H)))

    def find(self, name, impl=False):
        """(kind, file) of `name`, or None. For the store's names the interface comes first."""
        if name.startswith('doccmd::'):
            value = self.commands.get(name[len('doccmd::'):])
            return ('command %s' % value, COMMANDS_H) if value else None
        if name.startswith('store:'):
            return ('storage operation', OPERATIONS) if name[len('store:'):] in self.operations else None
        if name.startswith('type:'):
            header = self.type_header(name[len('type:'):])
            return ('type', header) if header else None
        document = ('member', member_file(self.root, name)) if name in self.members else None
        operation, own = None, False
        if name in self.operations:
            own = self.operations[name].endswith('OWN')
            operation = ('storage operation' + (', the document answers it itself' if own else ''), OPERATIONS)
        store = ('member of the storage interface', IMPL_H) if impl and name in self.impl else None
        function = ('free function', self.functions[name]) if name in self.functions else None
        if document and operation and not own:
            document = ('member, and a storage operation of other parameters', document[1])
        order = [operation, store, document, function] if impl else [document, operation, function]
        return next((found for found in order if found), None)

    def type_header(self, name):
        """The header under document/ that declares the class, struct or alias `name`."""
        pattern = re.compile(r'^(?:class|struct|using)\s+%s\b' % re.escape(name), re.MULTILINE)
        for path in sorted(glob.glob(os.path.join(self.root, 'document', '**', '*.h'), recursive=True)):
            if pattern.search(read(path)):
                return os.path.relpath(path, self.root)
        return None


def table(names_found, code, names):
    rows, problems, counts = [], [], {'same': 0, 'other': 0, 'command': 0, 'missing': 0}
    for (cls, name), numbers in sorted(names_found.items(), key=lambda item: (item[0][1].lower(), item[0][0])):
        reference = '%s::%s' % (cls, name)
        impl = cls == 'CTheDocumentImpl'
        entry = names.get(reference) or names.get(name)
        found = code.find(name, impl)
        texts = ', '.join('%02d' % n for n in numbers)
        if entry is None and found:
            counts['same'] += 1
            rows.append((reference, texts, '`%s` (%s)' % (name, found[0]), found[1]))
            continue
        if entry is None:
            problems.append('%s: no such name in the code and no row in the names file' % reference)
            continue
        ours, note = entry
        if ours == '-':
            counts['missing'] += 1
            rows.append((reference, texts, note or 'not built', ''))
            continue
        target = code.find(ours, impl)
        if target is None:
            problems.append('%s: the names file answers %s, which the code lacks' % (reference, ours))
            continue
        counts['command' if ours.startswith('doccmd::') else ('same' if ours.endswith(name) else 'other')] += 1
        shown = re.sub(r'^(?:store|type):', '', ours)
        text = '`%s` (%s)' % (shown, target[0]) + ('; ' + note if note else '')
        rows.append((reference, texts, text, target[1]))
    return rows, problems, counts


# The line of the output file below which the script writes.
MARKER = '<!-- Below this line made by scripts/docops-table.py. -->\n'
COUNTS = '''
{total} names: {same} under the same name, {other} under another name, {command} as command ids of
the document's command map, {missing} not built.

| reference name | texts | ours | where |
|---|---|---|---|
'''


def main(argv):
    parser = argparse.ArgumentParser(description='The table of the document operations.')
    parser.add_argument('texts', nargs='+', help='the Markdown texts whose names the table lists')
    parser.add_argument('--out', help='the file to rewrite below its marker line (default: the table to standard output)')
    args = parser.parse_args(argv)
    root = os.path.dirname(HERE)
    rows, problems, counts = table(reference_names(args.texts), Code(root), read_names(NAMES_FILE))
    if problems:
        print('\n'.join(problems), file=sys.stderr)
        return 1
    text = COUNTS.format(total=len(rows), **counts)
    text += ''.join('| `%s` | %s | %s | %s |\n' % (name, texts, ours, ('`%s`' % where) if where else '')
                    for name, texts, ours, where in rows)
    if args.out:
        kept = read(args.out)
        if MARKER not in kept:
            sys.exit('%s: no marker line %r' % (args.out, MARKER.strip()))
        with open(args.out, 'w', encoding='utf-8') as f:
            f.write(kept[:kept.index(MARKER) + len(MARKER)] + text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
