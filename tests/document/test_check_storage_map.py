#!/usr/bin/env python3
"""The map check on small fixtures: agreement passes; a missing, an extra, a moved and a twice
declared operation each fail and are named, also when the operations come from an included list; an
operation the additions file lists passes where the map lacks it, and an addition that is not declared,
is already in the map or names no topic of the map fails."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAP = '''# map
## 1. Operations by topic
### 1.1 QObject (11)
| # | canonical name | sig |
|---|---|---|
| 1 | `metaObject` | x |
| 2 | `qt_metacast` | x |
| 3 | `qt_metacall` | x |
| 4 | `~CTheDocumentImpl` | x |
| 5 | `event` | x |
| 6 | `eventFilter` | x |
| 7 | `timerEvent` | x |
| 8 | `childEvent` | x |
| 9 | `customEvent` | x |
| 10 | `connectNotify` | x |
| 11 | `disconnectNotify` | x |
### 1.2 Info fields (2)
| # | canonical name | sig |
|---|---|---|
| 1 | `GetDateTimeInfo` | x |
| 2 | `GetFileInfo` | x |
### 1.3 Jobs (2 + 1 new)
| # | canonical name | sig |
|---|---|---|
| 1 | `OpenJob` | x |
| 1a | `ReduceFilePathsToNames` | x |
| 2 | `CloseJob` | x |
## 2. Decisions
'''
GOOD = '''class CTheDocumentImpl : public QObject {
    Q_OBJECT
    virtual ~CTheDocumentImpl();
    // ---- Info fields ----
    virtual bool GetDateTimeInfo(const CString& f, VARIANT* r, int k);
    virtual bool GetFileInfo(const CString& f, VARIANT* r, int k);
    // ---- Jobs ----
    virtual bool OpenJob(const CString& path) = 0;
    virtual void ReduceFilePathsToNames() = 0;
    virtual bool CloseJob();
};
'''
CASES = [
    ('agrees', GOOD, 0, None),
    ('missing', GOOD.replace('    virtual bool CloseJob();\n', ''), 1, 'missing CloseJob'),
    ('extra', GOOD.replace('virtual bool CloseJob();', 'virtual bool CloseJob();\n    virtual int Extra();'), 1,
     'not in the map: Extra'),
    ('moved', GOOD.replace('    virtual bool OpenJob(const CString& path) = 0;\n', '')
                  .replace('virtual bool CloseJob();', 'virtual bool CloseJob();\n    virtual bool OpenJob(const CString& path) = 0;'),
     1, 'order differs'),
    ('twice', GOOD.replace('virtual bool CloseJob();', 'virtual bool CloseJob();\n    virtual bool CloseJob(int);'), 1,
     'more than once: CloseJob'),
    ('no destructor', GOOD.replace('    virtual ~CTheDocumentImpl();\n', ''), 1, 'missing ~CTheDocumentImpl'),
    ('wrong topic', GOOD.replace('// ---- Jobs ----', '// ---- Job ----'), 1, 'topics differ'),
    ('over two lines', GOOD.replace('virtual void ReduceFilePathsToNames() = 0;',
                                    'virtual std::unique_ptr<Iterator>\n    ReduceFilePathsToNames() = 0;'), 0, None),
]

# The same class with its operations in a list the header includes.
LISTED_HEADER = '''class CTheDocumentImpl : public QObject {
    Q_OBJECT
    virtual ~CTheDocumentImpl();
#include "document/ops.def"
};
'''
LIST = '''// ---- Info fields ----
STORAGE_OP_SHARED(bool, GetDateTimeInfo, (const CString &f, VARIANT *r, int k), (f, r, k))
STORAGE_OP_SHARED(bool, GetFileInfo, (const CString &f, VARIANT *r, int k), (f, r, k))
// ---- Jobs ----
STORAGE_OP_OWN(bool, OpenJob, (const CString &path), (path))
// Made short.
STORAGE_OP(void, ReduceFilePathsToNames, (), ())
STORAGE_OP_SHARED_OWN(bool, CloseJob, (), ())
'''
LIST_CASES = [
    ('list agrees', LIST, 0, None),
    ('list missing', LIST.replace('STORAGE_OP_SHARED_OWN(bool, CloseJob, (), ())\n', ''), 1, 'missing CloseJob'),
    ('list extra', LIST + 'STORAGE_OP(int, Extra, (), ())\n', 1, 'not in the map: Extra'),
    ('list moved', LIST.replace('// ---- Jobs ----\n', '// ---- Jobs ----\nSTORAGE_OP(void, ReduceFilePathsToNames, (), ())\n')
                       .replace('// Made short.\nSTORAGE_OP(void, ReduceFilePathsToNames, (), ())\n', ''), 1,
     'order differs'),
]

# The additions file beside GOOD with one more operation declared among the jobs.
ADDED = GOOD.replace('virtual bool CloseJob();', 'virtual bool CloseJob();\n    virtual bool IsJobLocked();')
ADDITION_CASES = [
    ('addition declared', ADDED, 'Jobs | IsJobLocked  # new\n', 0, None),
    ('addition in the middle', GOOD.replace('virtual void ReduceFilePathsToNames() = 0;',
                                            'virtual bool IsJobLocked();\n    virtual void ReduceFilePathsToNames() = 0;'),
     'Jobs | IsJobLocked\n', 0, None),
    ('addition not declared', GOOD, 'Jobs | IsJobLocked\n', 1, 'missing IsJobLocked'),
    ('addition in the map', GOOD, 'Jobs | CloseJob\n', 1, 'already in the map: CloseJob'),
    ('addition of no topic', ADDED, 'Jobs | IsJobLocked\nJob | IsJobLocked\n', 1, 'no such topic in the map: Job'),
    ('without the additions', ADDED, None, 1, 'not in the map: IsJobLocked'),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        map_path = os.path.join(tmp, 'map.md')
        open(map_path, 'w').write(MAP)
        for name, header, code, text in CASES:
            header_path = os.path.join(tmp, 'h.h')
            open(header_path, 'w').write(header)
            run = subprocess.run([sys.executable, os.path.join(HERE, 'check_storage_map.py'), map_path, header_path],
                                 capture_output=True, text=True)
            if run.returncode != code or (text and text not in run.stdout):
                print('%s: exit %d, output:\n%s' % (name, run.returncode, run.stdout))
                failed += 1
        os.mkdir(os.path.join(tmp, 'document'))
        header_path = os.path.join(tmp, 'document', 'documentimpl.h')
        open(header_path, 'w').write(LISTED_HEADER)
        for name, listed, code, text in LIST_CASES:
            open(os.path.join(tmp, 'document', 'ops.def'), 'w').write(listed)
            run = subprocess.run([sys.executable, os.path.join(HERE, 'check_storage_map.py'), map_path, header_path],
                                 capture_output=True, text=True)
            if run.returncode != code or (text and text not in run.stdout):
                print('%s: exit %d, output:\n%s' % (name, run.returncode, run.stdout))
                failed += 1
        header_path = os.path.join(tmp, 'h.h')
        additions_path = os.path.join(tmp, 'additions.txt')
        for name, header, additions, code, text in ADDITION_CASES:
            open(header_path, 'w').write(header)
            args = [map_path, header_path]
            if additions is not None:
                open(additions_path, 'w').write(additions)
                args.append(additions_path)
            run = subprocess.run([sys.executable, os.path.join(HERE, 'check_storage_map.py')] + args,
                                 capture_output=True, text=True)
            if run.returncode != code or (text and text not in run.stdout):
                print('%s: exit %d, output:\n%s' % (name, run.returncode, run.stdout))
                failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
