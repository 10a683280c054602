#!/usr/bin/python3
"""A studio's day in the running program under Xvfb with openbox, driven as a person drives it, by
keys, menus and clicks: a new job; the template folder set through "Options ..."; a subjects text
file of 60 subjects in three classes imported after setting its layout up, one class with row
places; 60 camera pictures imported from a folder; one picture corrected; a group made with its
photograph and its rows named in the Names mode; the group template of the template folder chosen;
the group page printed to a PDF file; the job sent to a folder as ZIP; the job saved, the program
closed and started again, the job reopened with all of it still there. Files are checked by
independent readers (qpdf, pdftoppm, pdfinfo, unzip, the tests' job file reader), the screen with
ImageMagick; a screenshot after each step and the timings are kept. Run inside xvfb-run; usage:
studioday_xvfb.py <Tessalin4> <grouptemplate> <out>
"""
import json, os, subprocess, sys, time

from PIL import Image, ImageDraw

program, template_tool, out = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from xvfbperson import Desktop  # noqa: E402

desk = Desktop('tessalin-day-', out, key_pause=0.4)
check, wait_window, wait_gone, key, type_text = desk.check, desk.wait_window, desk.wait_gone, desk.key, desk.type_text
work = os.path.join(desk.config, 'studio')
templates, camera, printed, lab = (os.path.join(work, name) for name in ('templates', 'camera', 'printed', 'lab'))
for folder in (templates, camera, printed, lab):
    os.makedirs(folder)
subjects_file = os.path.join(work, 'subjects.txt')
job = os.path.join(work, 'day.gqv')
timings = []

CLASSES = ('Class A', 'Class B', 'Class C')
PER_CLASS = 20
ROWS_CLASS = CLASSES[0]  # the class whose lines carry row places: two rows of ten


def subject_lines():
    """The subjects file: a heading, then Lastname, Firstname, ID, class and "row.place" (class A)."""
    lines = ['Lastname,Firstname,ID,Class,Place']
    for c, name in enumerate(CLASSES):
        for i in range(PER_CLASS):
            place = '%d.%d' % (i // 10 + 1, i % 10 + 1) if name == ROWS_CLASS else ''
            lines.append('Pupil%02d,%s,S%03d,%s,%s' % (c * PER_CLASS + i + 1, 'Ann Bob Cid Dee Eve'.split()[i % 5],
                                                      c * PER_CLASS + i + 1, name, place))
    return lines


def make_pictures():
    """60 small JPEGs named as a camera names them, each of its own colour with a lighter face."""
    for i in range(1, 61):
        picture = Image.new('RGB', (320, 240), ((i * 37) % 200, (i * 91) % 200, (i * 53) % 200))
        ImageDraw.Draw(picture).ellipse((110, 40, 210, 200), fill=(230, 190, 160))
        picture.save(os.path.join(camera, 'IMG_%04d.jpg' % i), quality=85)


def start():
    """Starts the program and waits for its frame, placed at the screen's corner at a known size, so
    that the places clicked below are where a person sees them."""
    proc = subprocess.Popen([program], env=desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frame = wait_window('^Tessalin - ', timeout=60)
    check(frame is not None, 'the frame shows')
    check(wait_gone('^Tessalin$', timeout=30), 'the splash closes')
    if frame:
        subprocess.run(['xdotool', 'windowmove', frame, '0', '0'], env=desk.env)
        subprocess.run(['xdotool', 'windowsize', frame, '1580', '960'], env=desk.env)
        time.sleep(1.0)
    return proc, frame


def dialog(title, timeout=30):
    window = wait_window('^%s$' % title, timeout)
    check(window is not None, 'the "%s" window opens' % title)
    time.sleep(0.5)  # let it lay out and take the keyboard
    return window


def typed_path(path):
    """Types a path into the focused box of a file dialog and takes it with Return."""
    type_text(path)
    key('Return')


def timed(what, started):
    timings.append((what, time.monotonic() - started))


def wait_until(test, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.2)
    return test()


def quiet(*args):
    return subprocess.run(args, capture_output=True, text=True)


def job_file(command):
    """The job file decoded by the tests' own reader of the stored form (olefile)."""
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'filestore', 'jobfile.py')
    result = quiet('/usr/bin/python3', reader, command, job)
    return json.loads(result.stdout) if result.returncode == 0 else {}


shot, until, differs, mean, click = desk.screen_shot, desk.screen_shot_until, desk.differs, desk.mean, desk.click
# Places on the screen with the frame at the corner: the images grid's first two cells, the
# folder "Class A" in the images tree; in the Names mode the groups' first line and the
# rows grid's two lines and the names beside them.
FIRST_PICTURE, SECOND_PICTURE = (880, 260), (1336, 260)
PICTURE_AREA = (690, 140, 380, 240)
TREE_CLASS_A = (282, 113)
NAMES_GROUP, FRONT_ROW, BACK_ROW = (30, 59), (300, 708), (300, 690)
NAMES_AREA = (722, 682, 320, 190)
FORM_GROUP = (60, 77)
FORM_PREVIEW = (490, 90, 1050, 800)
SUBJECT_NAMES_AREA = (875, 138, 300, 700)  # the details grid's Lastname, Firstname and ID columns

make_pictures()
with open(subjects_file, 'w') as f:
    f.write('\n'.join(subject_lines()) + '\n')
made = quiet(template_tool, os.path.join(templates, 'Class group.tgt'))
check(made.returncode == 0, 'the group template is written ' + made.stderr.strip())

openbox = desk.start_window_manager()
proc = None
try:
    # 1. A new job; the template folder through File > Options ... > GQV Paths > Template Files.
    proc, frame = start()
    shot('01-new-job')
    key('alt+f')
    key('Up', 'Up', 'Up')  # from the top round to Exit, Workspaces, then Options (nothing recent yet)
    key('Return')
    options = dialog('Options')
    if options:
        click(options, 216, 24)  # the "GQV Paths" page
        click(options, 258, 63)  # its "Template Files" list
        click(options, 392, 127)  # New: a line to type the folder in
        type_text(templates)
        key('Return')
        shot('01-options-template-folder')
        click(options, 565, 359)  # OK
        check(wait_gone('^Options$'), 'Options closes with OK')

    # 2. The subjects text file through Details > Subjects > Import text file (Ctrl+I).
    key('F4')
    before = shot('02-details-empty')
    key('ctrl+i')
    if dialog('Text file to import details'):
        # Its Setup: comma-separated fields after a heading line; the class is the folder, the place
        # row and position in one field; the name fields and ID by number; no orders.
        key('alt+s')
        setup = dialog('Setup subject details text file import')
        if setup:
            click(setup, 19, 70)  # Ignore first line
            key('alt+1')  # Form group names from 1 field
            for place, number in (((286, 131), 4), ((287, 188), 5)):  # Folder; Group - name row & position
                click(setup, *place)
                type_text(str(number))
                key('Return')
            click(setup, 141, 319, repeat=10, button=5)  # the field map's end: the job's fields
            for place, number in (((286, 303), 1), ((286, 322), 2), ((286, 341), 3)):  # Lastname, Firstname, ID
                click(setup, *place)
                type_text(str(number))
                key('Return')
            click(setup, 343, 376)  # Import order off
            shot('02-import-setup')
            click(setup, 549, 433)  # OK
            check(wait_gone('^Setup subject details text file import$'), 'the import setup closes with OK')
        typed_path(subjects_file)
        check(wait_gone('^Text file to import details$'), 'the import file dialog takes the file')
    imported, shown = until('02-subjects-imported', lambda path: differs(before, path, (560, 130, 1000, 700)))
    check(shown, 'the details grid lists the imported subjects')
    check(differs(before, imported, (20, 60, 400, 80)), 'the folders of the classes show in the tree')

    # 3. The camera folder through Images > Import from disk (F3) > directory ... > Start.
    key('F5')
    key('F3')
    if dialog('Images From Disk'):
        key('alt+d')
        if dialog('Path to import images from'):
            typed_path(camera)
        shot('03-images-listed')
        started = time.monotonic()
        key('alt+s')
        check(wait_gone('^Images From Disk$', timeout=180), 'the import of the pictures ends')
        timed('import of 60 pictures', started)
    # The first camera picture: dark green with a light face, about 0.42 grey.
    check(until('03-images-imported', lambda path: 0.3 < mean(path, PICTURE_AREA) < 0.55)[1],
          'the first picture shows in the grid')

    # 4. The first picture one step brighter: select it, Adjust > Intensity (Ctrl+I), +40.
    click(frame, *FIRST_PICTURE)
    picked = shot('04-picture-selected')
    key('ctrl+i')
    type_text('40')
    key('Return')
    corrected, shown = until('04-picture-corrected',
                             lambda path: mean(path, PICTURE_AREA) - mean(picked, PICTURE_AREA) > 0.05)
    check(shown, 'the corrected picture shows brighter (mean +%.3f)' % (mean(corrected, PICTURE_AREA) -
                                                                       mean(picked, PICTURE_AREA)))

    # 5. The group of class A: its photograph dropped on the folder, then its rows named in Names.
    desk.drag(frame, SECOND_PICTURE, TREE_CLASS_A)
    key('F6')
    names_empty = shot('05-names-mode')
    click(frame, *NAMES_GROUP)
    group, shown = until('05-names-group', lambda path: differs(names_empty, path, (500, 60, 800, 560)))
    check(shown, 'the group shows its photograph')
    for row, name in ((FRONT_ROW, 'Front row'), (BACK_ROW, 'Back row')):
        click(frame, *row, repeat=2)
        key('ctrl+a')
        type_text(name)
        key('Return')
    click(frame, *FRONT_ROW)
    named, shown = until('05-names-rows-named', lambda path: differs(group, path, NAMES_AREA))
    check(shown, 'the front row lists its names')

    # 6. The group template of the template folder for the group: Form pages, the group, Set details.
    key('F7')
    click(frame, *FORM_GROUP)
    key('ctrl+d')
    details = dialog('Group Set Details')
    if details:
        shot('06-set-details')
        click(details, 71, 137)  # the template's line, the folder's only group template
        click(details, 669, 510)  # OK
        check(wait_gone('^Group Set Details$'), 'Set details closes with OK')
    # The photograph (green and a face, about 0.66 grey) on the white page, and a strip of text.
    page, shown = until('06-group-page', lambda path: 0.5 < mean(path, (560, 120, 900, 500)) < 0.8 and
                        0.75 < mean(path, (540, 690, 960, 50)) < 0.97)
    check(shown, 'the group page shows the photograph on the template and the rows\' names under it')

    # 7. The group page to a PDF file: Print (Ctrl+P), one copy, Setup > PDF file, the folder as Path.
    key('ctrl+p')
    printing = dialog('Print')
    if printing:
        click(printing, 31, 156)  # "one only"
        key('alt+s')
        setup = dialog('Print setup')
        if setup:
            click(setup, 32, 146)  # "PDF file"
            key('Return')  # OK, the default button
            wait_gone('^Print setup$')
        click(printing, 267, 68)  # Path
        key('ctrl+a')
        type_text(printed + '/')
        # The groups' lines: the one with a template is printable, drawn in black, the others grey.
        listed = shot('07-print-dialog')
        x, y, _, _ = desk.geometry(printing)
        lines = {top: mean(listed, (x + 25, y + top - 6, 90, 12)) for top in (294, 312, 332)}
        printable = min(lines, key=lines.get)
        click(printing, 60, printable)
        key('space')
        shot('07-print-group-ticked')
        started = time.monotonic()
        click(printing, 407, 500)  # OK
        pdf = os.path.join(printed, '1.pdf')
        check(wait_until(lambda: os.path.exists(pdf) and quiet('qpdf', '--check', pdf).returncode == 0, 120),
              'the PDF file is written and qpdf finds it clean')
        timed('print of the group page', started)
        info = quiet('pdfinfo', pdf).stdout
        size = [line.split(':', 1)[1].split() for line in info.splitlines() if line.startswith('Page size:')]
        points = (float(size[0][0]), float(size[0][2])) if size else (0, 0)
        # 200 x 150 mm, the template's landscape page.
        check(abs(points[0] - 566.9) < 1.5 and abs(points[1] - 425.2) < 1.5,
              'the page is the template\'s 200 x 150 mm: %s x %s pt' % points)
        rendered = os.path.join(work, 'page')
        quiet('pdftoppm', '-r', '30', '-f', '1', '-l', '1', '-png', pdf, rendered)
        deviation = quiet('convert', rendered + '-1.png', '-colorspace', 'gray', '-format', '%[fx:standard_deviation]',
                          'info:').stdout
        check(float(deviation or 0) > 0.05, 'pdftoppm renders a page that is not blank (deviation %s)' % deviation)
    shot('07-printed')

    # The job saved under its name: File > Save asks for one.
    key('alt+f')
    key('s')
    if dialog('New job'):
        typed_path(job)
    check(wait_window('^Tessalin - day.gqv$') is not None, 'the caption names the saved job')

    # 8. The job to the lab as ZIP: File > Send to lab ..., all images, the ZIP's name.
    key('alt+f')
    key('l')
    if dialog('File Send Setup'):
        key('Return')
        if dialog('ZIP file to create'):
            archive = os.path.join(lab, 'day.zip')
            started = time.monotonic()
            typed_path(archive)
            check(wait_until(lambda: os.path.exists(archive) and quiet('unzip', '-t', archive).returncode == 0, 180),
                  'the ZIP file is written and unzip -t finds it clean')
            timed('send to the lab as ZIP', started)
            names = quiet('unzip', '-Z1', archive).stdout.split()
            check('day.gqv' in names and sum(name.endswith('.jpg') for name in names) == 60,
                  'the ZIP holds the job and its 60 pictures')
    shot('08-sent')

    # 9. Saved, closed, started again and reopened from the recent files.
    key('ctrl+s')
    key('alt+F4')
    try:
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, 'the program closes with 0')
    proc = None
    details = job_file('details').get('streams', {})
    subjects = details.get('@Subjects/@List', {}).get('items', [])
    surnames = sorted(value['value'] for item in subjects for value in item['values']['values'].values()
                      if value['value'].startswith('Pupil'))
    check(surnames == ['Pupil%02d' % i for i in range(1, 61)], 'the job file holds the 60 subjects')
    folders = sorted(f['name'] for f in details.get('@Folders/@List', {}).get('folders', []))
    check(folders == list(CLASSES), 'the job file holds the three classes: %s' % folders)
    check(details.get('@Folders/@Links#SubjectsHome', {}).get('count') == 60, 'each subject is at home in its class')
    pictures = job_file('images')
    count = sum(part.get('list', {}).get('count', 0) for part in pictures.values())
    check(count == 60, 'the job file holds the 60 pictures (%d)' % count)

    proc, frame = start()
    key('alt+f')
    key('1')
    check(wait_window('^Tessalin - day.gqv$') is not None, 'the job reopens from the recent files')
    time.sleep(1.5)
    key('F7')
    click(frame, *FORM_GROUP)
    check(until('09-reopened-group-page', lambda path: not differs(page, path, FORM_PREVIEW))[1],
          'the group page is as it was: template, photograph, names')
    key('F5')  # the grid shows the job's pictures at once, "All" chosen in the tree
    bright = mean(corrected, PICTURE_AREA)
    check(until('09-reopened-images', lambda path: abs(mean(path, PICTURE_AREA) - bright) < 0.02)[1],
          'the first picture keeps its correction')
    key('F6')
    click(frame, *NAMES_GROUP)
    click(frame, *FRONT_ROW)
    check(until('09-reopened-names', lambda path: not differs(named, path, NAMES_AREA))[1],
          'the front row keeps its names')
    key('F4')
    check(until('09-reopened-details', lambda path: not differs(imported, path, SUBJECT_NAMES_AREA))[1],
          'the subjects list as they were imported')
    key('alt+F4')
    check(proc.wait(timeout=60) == 0, 'the reopened job closes with 0')
    proc = None
finally:
    if proc:
        proc.kill()
        proc.wait()
    openbox.terminate()

for what, seconds in timings:
    print('time %-28s %6.1f s' % (what, seconds))
desk.finish()
