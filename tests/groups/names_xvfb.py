#!/usr/bin/python3
"""The Names mode in the running program under Xvfb with openbox, as a person would use it: a job
of one group with its photograph and two rows (made by test_groups), F6, the group picked, its
front row chosen, which lists its places.
Checks what the screen shows with ImageMagick and keeps the screenshots for a person to look at.
Run inside xvfb-run; usage: names_xvfb.py <Tessalin4> <test_groups> <out>
"""
import os, subprocess, sys, tempfile, time

program, tests, out = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)
config = tempfile.mkdtemp(prefix='tessalin-names-')
job = os.path.join(config, 'names.gqv')
env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM='xcb')
failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run(args, env=env, capture_output=True, text=True).stdout


def wait_window(name, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = run('xdotool', 'search', '--onlyvisible', '--name', name).split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    return None


def key(*keys):
    subprocess.run(['xdotool', 'key', '--clearmodifiers'] + list(keys), env=env)
    time.sleep(0.5)


def type_text(text):
    subprocess.run(['xdotool', 'type', '--delay', '60', text], env=env)
    time.sleep(0.3)


def geometry(window):
    values = {}
    for line in run('xwininfo', '-id', window).splitlines():
        line = line.strip()
        for field in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'):
            if line.startswith(field + ':'):
                values[field] = int(line.split(':')[1])
    return (values['Absolute upper-left X'], values['Absolute upper-left Y'], values['Width'], values['Height'])


def shot(name, window):
    """The window's picture, kept as <name>.png; answers its path."""
    time.sleep(0.6)
    path = os.path.join(out, name + '.png')
    subprocess.run(['import', '-window', window, path], env=env)
    return path


def mean(path, area):
    """The mean grey level (0..1) of the area (x, y, w, h) of the picture."""
    x, y, w, h = area
    text = run('convert', path, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-colorspace', 'gray',
               '-format', '%[fx:mean]', 'info:')
    return float(text or 'nan')


def orange_share(path, area):
    """The share of the area's pixels that are the photographs' orange quadrant."""
    x, y, w, h = area
    text = run('convert', path, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-fx',
               '(r>0.78 && b<0.32 && g<0.7) ? 1 : 0', '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:')
    return float(text or 'nan')


def differs(a, b, area):
    x, y, w, h = area
    crop = ['-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage']
    first, second = os.path.join(config, 'a.png'), os.path.join(config, 'b.png')
    subprocess.run(['convert', a] + crop + [first], env=env)
    subprocess.run(['convert', b] + crop + [second], env=env)
    result = subprocess.run(['compare', '-metric', 'AE', first, second, 'null:'], env=env, capture_output=True,
                            text=True)
    return float((result.stderr.split() or ['0'])[0]) > 50


made = subprocess.run([tests, '--gtest_filter=FormJobForTheProgram.MakeNames'], capture_output=True, text=True,
                      env=dict(os.environ, TESSALIN_NAMES_JOB=job, QT_QPA_PLATFORM='offscreen'))
print(made.stdout)
check(made.returncode == 0 and os.path.exists(job), 'the job of one group is made')

openbox = subprocess.Popen(['openbox'], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
end = time.monotonic() + 10
while 'window id' not in run('xprop', '-root', '_NET_SUPPORTING_WM_CHECK') and time.monotonic() < end:
    time.sleep(0.05)
proc = None
try:
    proc = subprocess.Popen([program, job], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frame = wait_window('^Tessalin - ')
    check(frame is not None, 'the program shows the job')
    time.sleep(3.5)  # the splash closes
    subprocess.run(['xdotool', 'windowsize', frame, '1100', '800'], env=env)
    time.sleep(0.5)
    x, y, width, height = geometry(frame)
    key('F6')
    empty = shot('names-mode-empty', frame)
    # The group's line in the list (the left sixth).
    subprocess.run(['xdotool', 'mousemove', str(x + 40), str(y + 59), 'click', '1'], env=env)
    time.sleep(0.8)
    picked = shot('names-mode-group', frame)
    photo_area = (width // 6 + 10, 100, width - width // 6 - 20, height // 2 - 100)
    check(orange_share(picked, photo_area) > 0.01, 'the group shows its photograph')
    names_area = (width // 6 + 10, height * 2 // 3 + 20, width * 2 // 3, height // 3 - 40)
    check(differs(empty, picked, names_area), 'the rows show')
    # The rows grid's first line: the names pane starts two thirds down the client area (below the
    # menu and toolbar), its grid a little below that, under its heading.
    client_top, client_bottom = 50, height - 22
    pane_top = client_top + (client_bottom - client_top) * 2 // 3
    subprocess.run(['xdotool', 'mousemove', str(x + width // 6 + 40), str(y + pane_top + 46), 'click', '1'], env=env)
    time.sleep(0.8)
    row = shot('names-mode-row', frame)
    check(differs(picked, row, names_area), 'the front row lists its places')
finally:
    if proc:
        proc.kill()
        proc.wait()
    openbox.terminate()

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
