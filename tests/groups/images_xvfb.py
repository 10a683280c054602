#!/usr/bin/python3
"""The Images mode in the running program under Xvfb with openbox, as a person would use it: a job of
three coloured images in no group and two folders (made by test_groups); all images chosen in the
tree, the three selected and dragged with the mouse onto a folder, which makes its group; the folder
chosen, which shows the three with the first dragged first; the other folder dragged onto it; Delete
on "Folders". The job is saved and test_groups reports what it holds.
Keeps the screenshots for a person to look at. Run inside xvfb-run;
usage: images_xvfb.py <Tessalin4> <test_groups> <out>
"""
import json, os, re, subprocess, sys, time

program, tests, out = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from xvfbperson import Desktop  # noqa: E402

desk = Desktop('tessalin-images-', out, key_pause=0.6)
config, env, failures = desk.config, desk.env, desk.failures
check, run, wait_window, key, geometry = desk.check, desk.run, desk.wait_window, desk.key, desk.geometry
job = os.path.join(config, 'images.gqv')
COLOURS = {'red': (220, 40, 40), 'green': (40, 180, 60), 'blue': (40, 80, 220)}
HIGHLIGHT = (48, 140, 198)  # a chosen tree row


def shot(name, window):
    """The window's picture, kept as <name>.png; answers its pixels as rows of (r, g, b)."""
    path = desk.window_shot(name, window, settle=0.8)
    ppm = subprocess.run(['convert', path, '-depth', '8', 'ppm:-'], env=env, capture_output=True).stdout
    head = re.match(rb'P6\s+(\d+)\s+(\d+)\s+\d+\s', ppm)
    w, h = int(head.group(1)), int(head.group(2))
    data = ppm[head.end():]
    return [[tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def near(pixel, colour, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(pixel, colour))


def box(pixels, colour, left=0):
    """The bounding box (x0, y0, x1, y1) of the pixels of the colour right of `left`; None if none."""
    xs, ys = [], []
    for y in range(0, len(pixels), 2):
        for x in range(left, len(pixels[0]), 2):
            if near(pixels[y][x], colour):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def white_run(pixels, y):
    """The first run of white pixels at least 80 wide along row y: (start, end)."""
    row, start = pixels[y], None
    for x, p in enumerate(row + [(0, 0, 0)]):
        if p == (255, 255, 255):
            start = x if start is None else start
        else:
            if start is not None and x - start >= 80:
                return start, x - 1
            start = None
    return None


def click(wx, wy, *modifiers):
    if modifiers:
        subprocess.run(['xdotool', 'keydown'] + list(modifiers), env=env)
    subprocess.run(['xdotool', 'mousemove', str(x + wx), str(y + wy), 'click', '1'], env=env)
    if modifiers:
        subprocess.run(['xdotool', 'keyup'] + list(modifiers), env=env)
    time.sleep(0.6)


def drag(from_x, from_y, to_x, to_y):
    subprocess.run(['xdotool', 'mousemove', str(x + from_x), str(y + from_y), 'mousedown', '1'], env=env)
    time.sleep(0.3)
    steps = 12
    for i in range(1, steps + 1):
        px = from_x + (to_x - from_x) * i // steps
        py = from_y + (to_y - from_y) * i // steps
        subprocess.run(['xdotool', 'mousemove', str(x + px), str(y + py)], env=env)
        time.sleep(0.08)
    time.sleep(0.4)
    subprocess.run(['xdotool', 'mouseup', '1'], env=env)
    time.sleep(1.0)


made = subprocess.run([tests, '--gtest_filter=ImagesJobForTheProgram.Make'], capture_output=True, text=True,
                      env=dict(os.environ, TESSALIN_IMAGES_JOB=job, QT_QPA_PLATFORM='offscreen'))
print(made.stdout)
check(made.returncode == 0 and os.path.exists(job), 'the job of three images is made')

openbox = desk.start_window_manager()
proc = None
try:
    proc = subprocess.Popen([program, job], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frame = wait_window('^Tessalin - ')
    check(frame is not None, 'the program shows the job')
    time.sleep(3.5)  # the splash closes
    subprocess.run(['xdotool', 'windowsize', frame, '1200', '850'], env=env)
    time.sleep(0.5)
    key('F5')
    x, y, width, height = geometry(frame)
    pixels = shot('images-mode-start', frame)
    tree = white_run(pixels, height // 2)
    check(tree is not None, 'the folder tree shows')
    tree_left, tree_right = tree
    # The tree's top: white, or the highlight of "All", which the opened job chooses at once.
    tree_top = next(t for t in range(40, height)
                    if pixels[t][tree_left + 20] == (255, 255, 255) or near(pixels[t][tree_left + 20], HIGHLIGHT, 30))
    # The first row is "All": chosen, it shows its highlight, whose height is the rows' height.
    click(tree_left + 40, tree_top + 9)
    pixels = shot('images-mode-all', frame)
    column = [pixels[t][tree_left + 4] for t in range(tree_top, tree_top + 60)]
    lit = [i for i, p in enumerate(column) if p != (255, 255, 255)]
    row = (lit[-1] - lit[0] + 1) if lit else 20
    if row < 14 or row > 30:
        row = 20
    row_y = lambda n: tree_top + (lit[0] if lit else 0) + n * row + row // 2
    cells = {name: box(pixels, colour, tree_right + 5) for name, colour in COLOURS.items()}
    check(all(cells.values()), 'all images show the three pictures')
    centre = lambda b: ((b[0] + b[2]) // 2, (b[1] + b[3]) // 2)
    if all(cells.values()):
        # Red, then green and blue with Ctrl: the selection order is the drag order.
        click(*centre(cells['red']))
        click(*centre(cells['green']), 'ctrl')
        click(*centre(cells['blue']), 'ctrl')
        # Rows: All, Unallocated, Folders, Class A, Class B.
        drag(*centre(cells['red']), tree_left + 50, row_y(3))
        pixels = shot('images-mode-dropped', frame)
        click(tree_left + 60, row_y(3))
        pixels = shot('images-mode-group', frame)
        group = {name: box(pixels, colour, tree_right + 5) for name, colour in COLOURS.items()}
        check(all(group.values()), "the folder's group shows the three images")
        if all(group.values()):
            check(group['red'][1] <= group['green'][1] and group['red'][0] < group['green'][0],
                  'the first dragged image is shown first, as the primary one')
    # Class B onto Class A.
    drag(tree_left + 60, row_y(4), tree_left + 60, row_y(3))
    shot('images-mode-folder-moved', frame)
    # Delete on "Folders" asks nothing and deletes nothing.
    click(tree_left + 50, row_y(2))
    key('Delete')
    check(not run('xdotool', 'search', '--onlyvisible', '--name', '^Tessalin$').split(),
          'Delete on "Folders" asks no question')
    shot('images-mode-folders-delete', frame)
    key('ctrl+s')
    time.sleep(1.5)
finally:
    if proc:
        proc.kill()
        proc.wait()
    openbox.terminate()

report = subprocess.run([tests, '--gtest_filter=ImagesJobForTheProgram.Report'], capture_output=True, text=True,
                        env=dict(os.environ, TESSALIN_IMAGES_JOB=job, QT_QPA_PLATFORM='offscreen'))
print(report.stdout)
start = report.stdout.find('{')
held = json.loads(report.stdout[start:report.stdout.rindex('}') + 1]) if start >= 0 else {}
print(json.dumps(held))
groups, folders = held.get('groups', {}), held.get('folders', {})
check(groups.get('Class A') == ['red.jpg', 'green.jpg', 'blue.jpg'],
      'the drop made the group of Class A with the three images, red first')
check(folders.get('Class B') == 'Class A', 'Class B was moved into Class A')
check(set(folders) == {'Class A', 'Class B'}, 'no folder was deleted')

desk.finish()
