#!/usr/bin/env python3
"""The text form of arrangement placements, written from its description, for the tests.

"parse": reads JSON {"texts": [...]} and writes for each text its placements as JSON ([] when the
text is refused), following the reading rules: version 2455206 or 2456500, a placement count,
per placement the cell size (unit code 2 to 4, width, height), the cells (unit code 2 to 4 and five
numbers), in 2456500 the order, then has-board and the board frame. Numbers that do not read or are
not finite and orders that are neither empty nor a permutation of the cells refuse the whole text.

"samples": writes named texts, sound and broken, for the program to read.
"""
import json
import math
import sys


class Refused(Exception):
    pass


def parse(text):
    tokens = text.split()
    at = [0]

    def take(kind):
        if at[0] >= len(tokens):
            raise Refused()
        t = tokens[at[0]]
        at[0] += 1
        try:
            if kind == "real":
                v = float(t)
                if not math.isfinite(v) or t.lower() in ("nan", "inf", "-inf", "infinity"):
                    raise Refused()
                return v
            v = int(t)
        except ValueError:
            raise Refused()
        if kind == "short" and not -32768 <= v <= 32767:
            raise Refused()
        if kind == "unit" and v not in (2, 3, 4):
            raise Refused()
        return v

    def frame():
        return [take("unit")] + [take("real") for _ in range(5)]

    if not text:
        return []
    try:
        version = take("int")
        if version not in (2455206, 2456500):
            return []
        out = []
        for _ in range(take("short")):
            p = {"cellSize": [take("unit"), take("real"), take("real"), 0.0]}
            p["cells"] = [frame() for _ in range(take("short"))]
            p["order"] = []
            if version == 2456500:
                p["order"] = [take("int") for _ in range(take("short"))]
                if p["order"] and sorted(p["order"]) != list(range(len(p["cells"]))):
                    return []
            p["hasBoard"] = take("int") != 0
            p["board"] = frame()
            out.append(p)
        return out
    except Refused:
        return []


def samples():
    cell = "4 10.5 20 9 12 0 "
    board = "4 50 60 30 10 0 "
    return {
        "old": "2455206 2 4 9 12 2 " + cell + "4 20 20 9 12 0 1 " + board + "4 9 12 0 0 " + board,
        "ordered": "2456500 1 4 9 12 3 " + cell * 3 + "3 2 0 1 0 " + board + "trailing words",
        "none": "2455206 0 ",
        "unit5": "2455206 1 4 9 12 1 5 10 20 9 12 0 0 " + board,
        "unknownVersion": "2455207 1 4 9 12 1 " + cell + "0 " + board,
        "cutShort": "2455206 1 4 9 12 2 " + cell + "4 20",
        "orderOutOfRange": "2456500 1 4 9 12 2 " + cell * 2 + "2 0 2 0 " + board,
        "orderRepeated": "2456500 1 4 9 12 2 " + cell * 2 + "2 1 1 0 " + board,
        "nan": "2455206 1 4 9 12 1 4 nan 20 9 12 0 0 " + board,
        "huge": "2455206 1 4 9 12 1 4 1e999 20 9 12 0 0 " + board,
    }


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else sys.stdin.readline().strip()
    if mode == "samples":
        json.dump(samples(), sys.stdout)
    else:
        data = json.load(sys.stdin)
        json.dump([parse(t) for t in data["texts"]], sys.stdout)


if __name__ == "__main__":
    main()
