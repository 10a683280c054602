"""What the scripts share that use the running program under Xvfb with openbox as a person would:
a private configuration and runtime folder, the record of checks, the window manager, xdotool and
xwininfo, and window pictures through ImageMagick. Run inside xvfb-run."""
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Desktop:
    def __init__(self, prefix, out, key_pause):
        os.makedirs(out, exist_ok=True)
        self.out = out
        self.config = tempfile.mkdtemp(prefix=prefix)
        # A runtime folder of its own (mkdtemp makes it private), so the program's sockets never go to
        # the shared folder in /tmp that other tests look at.
        runtime = tempfile.mkdtemp(prefix=prefix + 'run-')
        self.runtime = runtime
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM='xcb')
        self.failures = []
        self.key_pause = key_pause

    def check(self, ok, what):
        print(('ok   ' if ok else 'FAIL ') + what)
        if not ok:
            self.failures.append(what)

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True).stdout

    def wait_window(self, name, timeout=20):
        """The id of the first visible window whose name matches, polled until it shows."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ids = self.run('xdotool', 'search', '--onlyvisible', '--name', name).split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        return None

    def wait_gone(self, name, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.run('xdotool', 'search', '--onlyvisible', '--name', name).split():
                return True
            time.sleep(0.1)
        return False

    def key(self, *keys):
        subprocess.run(['xdotool', 'key', '--clearmodifiers'] + list(keys), env=self.env)
        time.sleep(self.key_pause)

    def type_text(self, text):
        subprocess.run(['xdotool', 'type', '--delay', '60', text], env=self.env)
        time.sleep(0.3)

    def click(self, window, x, y, repeat=1, button=1):
        """Clicks at (x, y) inside the window (its client area's corner is 0, 0): the left button, or
        another (4 and 5 turn the wheel up and down a step each)."""
        left, top, _, _ = self.geometry(window)
        subprocess.run(['xdotool', 'mousemove', str(left + x), str(top + y), 'click', '--repeat', str(repeat),
                        '--delay', '80', str(button)], env=self.env)
        time.sleep(self.key_pause)

    def drag(self, window, start, end, steps=12):
        """Drags with the left button from `start` to `end` (x, y inside the window) in small moves,
        as a hand does, so that the program sees the drag begin and pass over its targets."""
        left, top, _, _ = self.geometry(window)
        subprocess.run(['xdotool', 'mousemove', str(left + start[0]), str(top + start[1]), 'mousedown', '1'],
                       env=self.env)
        time.sleep(0.3)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            subprocess.run(['xdotool', 'mousemove', str(left + x), str(top + y)], env=self.env)
            time.sleep(0.08)
        time.sleep(0.4)
        subprocess.run(['xdotool', 'mouseup', '1'], env=self.env)
        time.sleep(1.0)

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen; None for what xwininfo does not say."""
        values = {}
        for line in self.run('xwininfo', '-id', window).splitlines():
            line = line.strip()
            for field in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'):
                if line.startswith(field + ':'):
                    values[field] = int(line.split(':')[1])
        return tuple(values.get(field) for field in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'))

    def window_shot(self, name, window, settle=0.6):
        """The window's picture, kept as <name>.png in the output folder; answers its path."""
        time.sleep(settle)
        path = os.path.join(self.out, name + '.png')
        subprocess.run(['import', '-window', window, path], env=self.env)
        return path

    def screen_shot(self, name, settle=0.6):
        """The whole screen's picture, kept as <name>.png in the output folder; answers its path."""
        return self.window_shot(name, 'root', settle)

    def screen_shot_until(self, name, test, timeout=20):
        """The screen's picture, taken again until `test(path)` holds (a loaded machine draws late) or
        the timeout passes; answers the last picture's path and whether the test held."""
        end = time.monotonic() + timeout
        while True:
            path = self.screen_shot(name, settle=0.3)
            if test(path):
                return path, True
            if time.monotonic() > end:
                return path, False

    def mean(self, path, area):
        """The mean grey level (0..1) of the area (x, y, w, h) of the picture."""
        x, y, w, h = area
        text = self.run('convert', path, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-colorspace', 'gray',
                        '-format', '%[fx:mean]', 'info:')
        return float(text or 'nan')

    def orange_share(self, path, area):
        """The share of the area's pixels that are the orange quadrant of the groups' test photographs."""
        x, y, w, h = area
        text = self.run('convert', path, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-fx',
                        '(r>0.78 && b<0.32 && g<0.7) ? 1 : 0', '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:')
        return float(text or 'nan')

    def differs(self, a, b, area):
        """Whether more than 50 pixels of the area differ between the two pictures."""
        x, y, w, h = area
        crop = ['-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage']
        first, second = os.path.join(self.config, 'a.png'), os.path.join(self.config, 'b.png')
        subprocess.run(['convert', a] + crop + [first], env=self.env)
        subprocess.run(['convert', b] + crop + [second], env=self.env)
        result = subprocess.run(['compare', '-metric', 'AE', first, second, 'null:'], env=self.env, capture_output=True,
                                text=True)
        return float((result.stderr.split() or ['0'])[0]) > 50

    def start_window_manager(self):
        """Starts openbox and waits until it holds the screen: windows shown before are not managed."""
        openbox = subprocess.Popen(['openbox'], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while 'window id' not in self.run('xprop', '-root', '_NET_SUPPORTING_WM_CHECK') and time.monotonic() < end:
            time.sleep(0.05)
        # No key repeat: on a loaded machine a typed key may be held past the repeat delay.
        subprocess.run(['xset', 'r', 'off'], env=self.env)
        return openbox

    def finish(self):
        # Nothing of the run stays behind but its pictures in the output folder.
        shutil.rmtree(self.config, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)
        print('%d failures' % len(self.failures))
        sys.exit(1 if self.failures else 0)
