# The two-pane split rules computed independently: Windows' MulDiv with exact rationals (rounded half
# away from zero, -1 for a zero divisor or a result beyond 32 bits) and 32-bit wrapping sums. Reads a
# JSON list of cases on stdin and writes the answers in the same order.
import json
import sys
from fractions import Fraction

INT_MIN, INT_MAX = -(2 ** 31), 2 ** 31 - 1


def muldiv(a, b, c):
    if c == 0:
        return -1
    q = Fraction(a * b, c)
    r = (abs(q.numerator) * 2 + q.denominator) // (2 * q.denominator)
    r = r if q >= 0 else -r
    return r if INT_MIN <= r <= INT_MAX else -1


def wrap(v):
    return (v + 2 ** 31) % 2 ** 32 - 2 ** 31


def inside(p, lo, hi):
    return max(lo, min(p, hi))


def first_share(s, total):
    if not s['v2']:
        return total
    return s['e1'] if s['v1'] else 0


def split(s, g, lo, hi):
    if not s['v1'] and not s['v2']:
        return muldiv(g['centre'], hi, g['reference']), False
    total = wrap(s['e1'] + s['e2'])
    return inside(muldiv(first_share(s, total), hi, total), lo, hi), True


def clamp(s, g, lo, hi, p):
    incoming = p
    p = inside(p, lo, hi)
    if wrap(s['e1'] + s['e2']) < g['reference']:
        s.update(v1=True, v2=True, e1=g['centre'], e2=wrap(g['reference'] - g['centre']))
    total = wrap(s['e1'] + s['e2'])
    if hi >= g['both']:
        s['v1'] = p >= g['min']
        s['v2'] = hi - p >= g['min']
    if not s['v2']:
        p = muldiv(s['e1'], hi, total)
    s['e1'] = muldiv(p, total, hi)
    s['e2'] = muldiv(hi - p, total, hi)
    p = inside(muldiv(first_share(s, total), hi, total), lo, hi)
    return p, p != incoming


answers = []
for case in json.load(sys.stdin):
    s, g, lo, hi = dict(case['settings']), case['geometry'], case['lo'], case['hi']
    if case['kind'] == 'split':
        position, answer = split(s, g, lo, hi)
    else:
        position, answer = clamp(s, g, lo, hi, case['position'])
    answers.append({'settings': s, 'position': position, 'answer': answer})
json.dump(answers, sys.stdout)
