#!/usr/bin/python3
"""The form pages mode in the running program under Xvfb with openbox, as a person would use it: a
job of three groups (made by test_groups), F7, every group selected, the previews stepped through,
Set details and New version run from their keys. Checks what the screen shows with ImageMagick and
keeps the screenshots for a person to look at. Run inside xvfb-run; usage:
form_xvfb.py <Tessalin4> <test_groups> <out>
"""
import os, subprocess, sys, time

program, tests, out = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from xvfbperson import Desktop  # noqa: E402

desk = Desktop('tessalin-form-', out, key_pause=0.5)
config, env, failures = desk.config, desk.env, desk.failures
check, run, wait_window, key, type_text, geometry = (desk.check, desk.run, desk.wait_window, desk.key,
                                                    desk.type_text, desk.geometry)
job = os.path.join(config, 'form.gqv')


shot, mean, orange_share, differs = desk.window_shot, desk.mean, desk.orange_share, desk.differs

made = subprocess.run([tests, '--gtest_filter=FormJobForTheProgram.Make'], capture_output=True, text=True,
                      env=dict(os.environ, TESSALIN_FORM_JOB=job, QT_QPA_PLATFORM='offscreen'))
print(made.stdout)
check(made.returncode == 0 and os.path.exists(job), 'the job of three groups is made')

openbox = desk.start_window_manager()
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

desk.finish()
