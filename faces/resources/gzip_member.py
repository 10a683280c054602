#!/usr/bin/env python3
"""Writes one gzip member of a file, its name in the header and a zero time stamp, so that the same
input always gives the same bytes. Usage: gzip_member.py <input> <output>"""
import gzip
import os
import sys


def main(source, target):
    with open(source, 'rb') as f:
        data = f.read()
    os.makedirs(os.path.dirname(target) or '.', exist_ok=True)
    with open(target, 'wb') as out:
        with gzip.GzipFile(filename=os.path.basename(source), mode='wb', fileobj=out, mtime=0) as member:
            member.write(data)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
