#!/usr/bin/python3
"""Runs the program under Xvfb with openbox as a person would, takes the start screenshots and
checks what only a real X server shows: the placement kept across a restart (xwininfo, xprop),
the maximised restart and the last mode. Run inside xvfb-run; usage: start_xvfb.py <Tessalin4> <out>
"""
import base64, json, os, struct, subprocess, sys, time

program, out = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from xvfbperson import Desktop  # noqa: E402

desk = Desktop('tessalin-start-', out, key_pause=0.3)
config, env, failures = desk.config, desk.env, desk.failures
check, run, wait_window, wait_gone, key, geometry = (desk.check, desk.run, desk.wait_window, desk.wait_gone,
                                                    desk.key, desk.geometry)
store = os.path.join(config, 'Quorvane', 'Tessalin.json')


def shot(name):
    time.sleep(0.4)  # let the window manager and the program finish drawing
    subprocess.run(['import', '-window', 'root', os.path.join(out, name + '.png')], env=env)


def settings():
    with open(store) as f:
        tree = json.load(f)
    return tree['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Quorvane']['keys']['Tessalin']['keys']


def set_values(section, values):
    with open(store) as f:
        tree = json.load(f)
    keys = tree['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Quorvane']['keys']['Tessalin']['keys']
    target = keys.setdefault(section, {}).setdefault('values', {})
    for name, value in values.items():
        target[name] = {'data': value, 'type': 'REG_DWORD'}
    with open(store, 'w') as f:
        json.dump(tree, f, indent=4)


def start(args=()):
    proc = subprocess.Popen([program] + list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frame = wait_window('^Tessalin - ')
    return proc, frame


def close(proc):
    key('alt+F4')
    try:
        return proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        return None


openbox = desk.start_window_manager()
try:
    # First start: the splash, then the frame over a new job.
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_window('^Tessalin$') is not None, 'the splash shows first')
    shot('splash')
    frame = wait_window('^Tessalin - ')
    check(frame is not None, 'the frame shows with a new job, caption "Tessalin - <untitled>"')
    check(wait_gone('^Tessalin$'), 'the splash closes by itself')
    names = ['details', 'orders', 'images', 'names', 'formpages', 'designer']
    shot('mode3-images')
    for keys, mode in (('F4', 1), ('shift+F4', 2), ('F6', 4), ('F7', 5), ('F10', 6), ('F5', 3)):
        key(keys)
        shot('mode%d-%s' % (mode, names[mode - 1]))
        key('alt+m')
        shot('mode%d-%s-modemenu' % (mode, names[mode - 1]))
        key('Escape')
    key('alt+h')
    key('a')
    shot('about')
    key('space')
    check(wait_gone('^Tessalin$'), 'a key closes About')

    # Placement: move and size the frame, switch to Names, close, start again.
    subprocess.run(['xdotool', 'windowsize', frame, '900', '640'], env=env)
    subprocess.run(['xdotool', 'windowmove', frame, '120', '90'], env=env)
    time.sleep(0.5)
    before = geometry(frame)
    key('F6')
    check(close(proc) == 0, 'closing an unchanged job exits with 0')
    tree = settings()['Window State']['values']
    check(tree['LastMode']['data'] == 4, 'LastMode 4 stored')
    record = base64.b64decode(tree['MainPlacement']['data'])
    fields = struct.unpack('<11i', record)
    check(len(record) == 44 and fields[0] == 44 and fields[2] == 1, 'MainPlacement: 44 bytes, length 44, shown normal')
    proc, frame = start()
    after = geometry(frame)
    check(after == before, 'the frame comes back where it was: %s == %s' % (after, before))
    shot('restart-names-mode')

    # Maximised, closed, started again: maximised.
    # openbox maximises on a double click on the title bar.
    x, y, width, height = geometry(frame)
    subprocess.run(['xdotool', 'mousemove', str(x + width // 2), str(y - 8), 'click', '--repeat', '2',
                    '--delay', '80', '1'], env=env)
    time.sleep(0.8)
    check(close(proc) == 0, 'closing the maximised frame')
    record = base64.b64decode(settings()['Window State']['values']['MainPlacement']['data'])
    check(struct.unpack('<11i', record)[2] == 3, 'show state 3 stored')
    proc, frame = start()
    time.sleep(0.5)
    state = run('xprop', '-id', frame, '_NET_WM_STATE')
    check('_NET_WM_STATE_MAXIMIZED_VERT' in state and '_NET_WM_STATE_MAXIMIZED_HORZ' in state,
          'a restart comes back maximised: ' + state.strip())
    shot('restart-maximised')
    close(proc)

    # The File menu under each JobTypes (the database kinds start without a job: FileOnNew).
    for job_types in range(4):
        set_values('Settings', {'JobTypes': job_types, 'FileOnNew': 1 if job_types in (0, 2) else 0})
        args = []
        proc = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        frame = wait_window('^Tessalin')
        if job_types in (0, 2):
            # Database jobs: after the splash the connect dialog asks for the server; Cancel leaves
            # no connection.
            connect = wait_window('^MySQL Connect$')
            check(connect is not None, 'JobTypes %d asks for the database' % job_types)
            if connect:
                run('xdotool', 'windowactivate', '--sync', connect)
                key('Escape')
        if job_types == 2:
            # Only database jobs and no connection: start-up ends.
            check(proc.wait(timeout=20) == 0 and True, 'JobTypes 2 without a connection ends start-up')
            continue
        wait_gone('^Tessalin$')
        frame = wait_window('^Tessalin')
        key('alt+f')
        shot('filemenu-jobtypes%d' % job_types)
        key('Escape')
        if job_types == 0:
            # No job: Save is disabled; the pointer over Open shows its hot picture.
            bar = [w for w in run('xdotool', 'search', '--onlyvisible', '--name', '^Tessalin').split()][0]
            x, y, width, height = geometry(bar)
            subprocess.run(['xdotool', 'mousemove', str(x + 50), str(y + 33)], env=env)
            time.sleep(0.4)
            subprocess.run(['import', '-window', 'root', '-crop', '160x40+%d+%d' % (x, y + 14),
                            os.path.join(out, 'toolbar-normal-hot-disabled.png')], env=env)
        close(proc)
finally:
    openbox.terminate()

desk.finish()
