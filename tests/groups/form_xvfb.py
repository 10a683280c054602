#!/usr/bin/python3
"""The form pages mode in the running program under Xvfb with openbox, as a person would use it: a
job of three groups (made by test_groups), F7, every group selected, the previews stepped through,
Set details and New version run from their keys. Checks what the screen shows with ImageMagick and
keeps the screenshots for a person to look at. Run inside xvfb-run; usage:
form_xvfb.py <Tessalin4> <test_groups> <out>
"""
import os, subprocess, sys, tempfile, time

program, tests, out = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)
config = tempfile.mkdtemp(prefix='tessalin-form-')
job = os.path.join(config, 'form.gqv')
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


made = subprocess.run([tests, '--gtest_filter=FormJobForTheProgram.Make'], capture_output=True, text=True,
                      env=dict(os.environ, TESSALIN_FORM_JOB=job, QT_QPA_PLATFORM='offscreen'))
print(made.stdout)
check(made.returncode == 0 and os.path.exists(job), 'the job of three groups is made')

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
    subprocess.run(['xdotool', 'windowsize', frame, '1000', '700'], env=env)
    time.sleep(0.5)
    x, y, width, height = geometry(frame)
    # The list pane takes 3/10 of the width; the previews the rest, below the menu and toolbar.
    previews = (int(width * 0.35), 120, int(width * 0.6), height - 160)
    key('F7')
    empty = shot('form-mode', frame)
    check(abs(mean(empty, previews) - mean(empty, (previews[0], previews[1], 20, 20))) < 0.05,
          'nothing selected: no previews')

    # A click on the first group's name, then every row the list shows.
    subprocess.run(['xdotool', 'mousemove', str(x + 50), str(y + 78), 'click', '1'], env=env)
    time.sleep(0.3)
    key('ctrl+a')
    first = shot('form-mode-three-selected', frame)
    check(differs(empty, first, previews), 'three selected groups: a preview shows')
    check(orange_share(first, previews) > 0.01, 'the first group shows its photograph')
    # The previews show one at a time; the wheel over them steps to the next.
    subprocess.run(['xdotool', 'mousemove', str(x + previews[0] + previews[2] // 2),
                    str(y + previews[1] + previews[3] // 2)], env=env)

    def wheel_down():
        subprocess.run(['xdotool', 'click', '5'], env=env)
        time.sleep(0.5)

    wheel_down()
    second = shot('form-mode-second-preview', frame)
    check(differs(first, second, previews), 'the second preview differs from the first')
    check(orange_share(second, previews) > 0.01, 'the second group shows its photograph')
    wheel_down()
    third = shot('form-mode-third-preview', frame)
    check(orange_share(third, previews) < 0.001, 'the third group has no photograph')

    # Set details on the three groups: a subtype for all of them.
    list_area = (4, 100, int(width * 0.28), 120)
    key('ctrl+d')
    dialog = wait_window('Group Set Details', 10)
    check(dialog is not None, 'Ctrl+D opens "Group Set Details"')
    if dialog:
        shot('form-set-details', dialog)
        type_text('Staff')
        key('Return')
    details = shot('form-mode-after-details', frame)
    check(differs(third, details, list_area), 'the list shows the subtypes')

    key('ctrl+shift+v')
    dialog = wait_window('Group New Version', 10)
    check(dialog is not None, 'Ctrl+Shift+V opens "Group New Version"')
    if dialog:
        shot('form-new-version', dialog)
        type_text('NV')
        key('Return')
    added = shot('form-mode-after-new-version', frame)
    check(differs(details, added, list_area), 'the new versions show in the list')
finally:
    if proc:
        proc.kill()
        proc.wait()
    openbox.terminate()

print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
