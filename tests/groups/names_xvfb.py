#!/usr/bin/python3
"""The Names mode in the running program under Xvfb with openbox, as a person would use it: a job
of one group with its photograph and two rows (made by test_groups), F6, the group picked, its
front row chosen, which lists its places, and a subject's key barcode typed as a scanner types it,
which places the subject in that row.
Checks what the screen shows with ImageMagick and keeps the screenshots for a person to look at.
Run inside xvfb-run; usage: names_xvfb.py <Tessalin4> <test_groups> <out>
"""
import os, re, subprocess, sys, time

program, tests, out = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from xvfbperson import Desktop  # noqa: E402

desk = Desktop('tessalin-names-', out, key_pause=0.5)
config, env, failures = desk.config, desk.env, desk.failures
check, run, wait_window, key, type_text, geometry = (desk.check, desk.run, desk.wait_window, desk.key,
                                                    desk.type_text, desk.geometry)
job = os.path.join(config, 'names.gqv')


shot, mean, orange_share, differs = desk.window_shot, desk.mean, desk.orange_share, desk.differs

made = subprocess.run([tests, '--gtest_filter=FormJobForTheProgram.MakeNames'], capture_output=True, text=True,
                      env=dict(os.environ, TESSALIN_NAMES_JOB=job, QT_QPA_PLATFORM='offscreen'))
print(made.stdout)
check(made.returncode == 0 and os.path.exists(job), 'the job of one group is made')
scan_key = re.search(r'scan key: (\S+)', made.stdout)
check(scan_key is not None, 'the job names the key to scan')

openbox = desk.start_window_manager()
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
    # A scanner types the prefix, the type letter, the code and a line end, faster than a person.
    subprocess.run(['xdotool', 'type', '--delay', '20', '/%K' + (scan_key.group(1) if scan_key else '') + '\n'],
                   env=env)
    scanned = shot('names-mode-scanned', frame, settle=1.0)
    # The names grid alone (between the rows grid and the find box): its fourth line gets the subject.
    view_left, view_width = width // 6, width - width // 6
    places_area = (view_left + view_width * 32 // 100, pane_top + 20, view_width * 38 // 100, 110)
    check(differs(row, scanned, places_area), 'the scanned subject takes the next place')
finally:
    if proc:
        proc.kill()
        proc.wait()
    openbox.terminate()

desk.finish()
