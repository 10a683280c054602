#!/usr/bin/python3
"""Runs build/bin/Zintaro under Xvfb with openbox as a user would, its settings in a file of its own
read and written with Python's json: a fresh start writes the frame's real placement (as xwininfo sees
it) at exit and Enter opens the load dialog; stored values load by their rules and are written back;
always-on-top shows as _NET_WM_STATE_ABOVE; the picture shows fitted, clipped, stretched and
proofed, each screenshot kept in the output folder.

Usage (inside xvfb-run): zintaro_under_xvfb.py <Zintaro> <screenshot folder>
"""
import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw

ZINTARO, OUT = sys.argv[1], sys.argv[2]
GREY = (192, 192, 192)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def wait_for(what, probe, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        answer = probe()
        if answer:
            return answer
        time.sleep(0.1)
    sys.exit('timed out waiting for ' + what)


def window(name):
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^%s$' % name],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def geometry(wid):
    info = run('xwininfo', '-id', wid)
    field = lambda key: int(info.split(key + ':')[1].split()[0])
    return (field('Absolute upper-left X'), field('Absolute upper-left Y'), field('Width'), field('Height'))


class Viewer:
    """One run of the program over the settings folder `config`."""

    def __init__(self, config):
        env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM='xcb')
        self.process = subprocess.Popen([ZINTARO], env=env)
        self.wid = wait_for('the frame', lambda: window('Pelmora'))
        time.sleep(1)  # the first paint

    def state(self):
        return run('xprop', '-id', self.wid, '_NET_WM_STATE')

    def shot(self, name):
        path = os.path.join(OUT, name + '.png')
        run('import', '-window', self.wid, path)
        return Image.open(path).convert('RGB')

    def close(self):
        run('xdotool', 'windowactivate', '--sync', self.wid)
        run('xdotool', 'key', 'alt+F4')
        self.process.wait(timeout=30)


def settings_path(config):
    return os.path.join(config, 'Quorvane', 'Pelmora.json')


def values(config):
    doc = json.load(open(settings_path(config)))
    return doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Quorvane']['keys']['Pelmora'][
        'keys']['Settings']['values']


def store(config, **changes):
    doc = json.load(open(settings_path(config)))
    found = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Quorvane']['keys']['Pelmora'][
        'keys']['Settings']['values']
    for name, value in changes.items():
        if isinstance(value, bytes):
            found[name] = {'type': 'REG_BINARY', 'data': base64.b64encode(value).decode()}
        elif isinstance(value, int):
            found[name] = {'type': 'REG_DWORD', 'data': value & 0xFFFFFFFF}
        else:
            found[name] = {'type': 'REG_SZ', 'data': value}
    json.dump(doc, open(settings_path(config), 'w'))


def data(config, name):
    value = values(config)[name]['data']
    return value - (1 << 32) if values(config)[name]['type'] == 'REG_DWORD' and value >= 1 << 31 else value


def main(work):
    os.makedirs(OUT, exist_ok=True)
    config = os.path.join(work, 'config')
    picture = os.path.join(work, 'patches.png')
    image = Image.new('RGB', (400, 300))
    draw = ImageDraw.Draw(image)
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 255, 255), (255, 0, 255), (255, 255, 0),
               (255, 255, 255), (0, 0, 0), (128, 128, 128), (200, 60, 30), (30, 160, 90), (70, 40, 180)]
    for i, colour in enumerate(colours):
        x, y = (i % 4) * 100, (i // 4) * 100
        draw.rectangle([x, y, x + 99, y + 99], fill=colour)
    image.save(picture)

    # A fresh start: no placement, not topmost, nothing shown; Enter opens the load dialog.
    viewer = Viewer(config)
    assert '_NET_WM_STATE_ABOVE' not in viewer.state(), viewer.state()
    shot = viewer.shot('fresh')
    assert shot.getpixel((shot.width // 2, shot.height // 2)) == GREY
    run('xdotool', 'windowactivate', '--sync', viewer.wid)
    run('xdotool', 'key', 'Return')
    dialog = wait_for('the load dialog', lambda: window('Load File'))
    run('import', '-window', 'root', os.path.join(OUT, 'load-dialog.png'))
    run('xdotool', 'windowactivate', '--sync', dialog)
    run('xdotool', 'key', 'Escape')
    wait_for('the dialog to close', lambda: window('Load File') is None)
    x, y, width, height = geometry(viewer.wid)
    viewer.close()
    placement = struct.unpack('<11i', base64.b64decode(data(config, 'WindowPlacement')))
    assert placement == (44, 0, 1, -1, -1, -1, -1, x, y, x + width, y + height), (placement, x, y, width, height)
    assert data(config, 'IcmEnabled') == 0 and data(config, 'AlwaysOnTop') == 0 and data(config, 'LastFile') == ''

    # Stored values load by their rules and are written back as loaded; a 43-byte placement is ignored.
    for stored, loaded in ((7, 2), (-1, 0)):
        store(config, DisplayMode=stored, IcmEnabled=1, IcmImageProfile='   ', IcmIntent=5,
              WindowPlacement=bytes(43))
        viewer = Viewer(config)
        viewer.close()
        assert data(config, 'DisplayMode') == loaded, values(config)
        assert data(config, 'IcmEnabled') == 0 and data(config, 'IcmImageProfile') == '', values(config)
        assert data(config, 'IcmIntent') == 0, values(config)
        assert len(base64.b64decode(data(config, 'WindowPlacement'))) == 44

    # The picture in each mode, topmost; then proofed.
    cases = [('fit', dict(DisplayMode=0)), ('clip', dict(DisplayMode=1)), ('stretch', dict(DisplayMode=2)),
             ('proofed', dict(DisplayMode=0, IcmEnabled=1, IcmImageProfile='compatibleWithAdobeRGB1998.icc',
                              IcmProofing=1, IcmPrinterProfile='ghostscript/default_cmyk.icc'))]
    for name, changes in cases:
        store(config, AlwaysOnTop=1, LastFile=picture, **changes)
        viewer = Viewer(config)
        assert '_NET_WM_STATE_ABOVE' in viewer.state(), viewer.state()
        shot = viewer.shot(name)
        viewer.close()
        view_left = shot.getpixel((2, shot.height // 2))
        if name in ('fit', 'proofed'):
            assert view_left == GREY, (name, view_left)  # the picture is narrower than the window
        else:
            assert view_left != GREY, (name, view_left)
        seen = set(shot.getdata())
        if name == 'proofed':
            # Pure red is beyond a CMYK press: it shows duller, and the patches still show.
            assert (255, 0, 0) not in seen and len(seen) > 12, (name, len(seen))
        else:
            assert (255, 0, 0) in seen and (70, 40, 180) in seen, name
    print('Zintaro under Xvfb: all checks passed')


with tempfile.TemporaryDirectory() as folder:
    main(folder)
