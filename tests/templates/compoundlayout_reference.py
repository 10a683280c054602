"""Where the items of a compound layout's components land on its page, from the layout's geometry:
the components follow each other along the page (x for LeftRight, y for TopDown), each centred
across it, turned a quarter when its width runs across a LeftRight page or its height across a
TopDown one; each item is placed with numpy (framemaths_reference.place).

Arguments: the folder of framemaths_reference.py, then JSON {"orientation": 0 or 1, "units": u,
"components": [{"w": W, "h": H, "rotated": bool, "frames": [[units, cx, cy, w, h, turn], ...]}]}.
Prints JSON {"page": [width, height], "frames": [...]}: every item's frame on the page, in order."""
import json
import sys

sys.path.insert(0, sys.argv[1])
from framemaths_reference import place  # noqa: E402

layout = json.loads(sys.argv[2])
left_right = layout['orientation'] == 0
units = layout['units']
components = layout['components']
across = max([c['w'] if c['rotated'] else c['h'] for c in components], default=0)
frames = []
start = 0.0
for c in components:
    along = c['h'] if c['rotated'] else c['w']
    centre_along, centre_across = start + along / 2, across / 2
    turn = 0.25 if c['rotated'] == left_right else 0.0
    if left_right:
        placement = [units, centre_along, centre_across, c['w'], c['h'], turn]
    else:
        placement = [units, centre_across, centre_along, c['w'], c['h'], turn]
    for frame in c['frames']:
        frames.append(place(frame, [units, c['w'], c['h']], placement))
    start += along
page = [start, across] if left_right else [across, start]
print(json.dumps({'page': page, 'frames': frames}))
