"""The varlo command line as a user drives it: default and one-pass modes, JSON lines, the
confidence floor, the exit statuses, and batches of many images with several workers.

    /usr/bin/python3 tests/tools/varlo_cli_test.py VARLO DATA_DIR [TEST_NAME ...]
"""
import glob
import json
import os
import re
import pty
import shutil
import subprocess
import sys
import tempfile
import unittest

VARLO = sys.argv[1] if len(sys.argv) > 1 else 'build/tools/varlo'
DATA = sys.argv[2] if len(sys.argv) > 2 else 'tests/data'
PHENOL = os.path.join(DATA, 'recognition', 'phenol.png')


RECOGNITION = os.path.join(DATA, 'recognition')
TRUNCATED = os.path.join(DATA, 'png', 'truncated.png')


def run(*args, stdin=None, env=None):
    return subprocess.run([VARLO, *args], input=stdin, capture_output=True, timeout=300, env=env)


def masked(molfile):
    """The molfile without its time stamp (the header's second line)."""
    lines = molfile.split('\n')
    return '\n'.join(lines[:1] + lines[2:])


def read_text(path):
    with open(path) as f:
        return f.read()


def is_rgb_png(path):
    with open(path, 'rb') as f:
        head = f.read(26)
    return head[:8] == b'\x89PNG\r\n\x1a\n' and head[12:16] == b'IHDR' and head[25] == 2


class CommandLine(unittest.TestCase):
    def test_default_mode_prints_the_best_reading(self):
        done = run(PHENOL)
        self.assertEqual(done.returncode, 0, done.stderr)
        text = done.stdout.decode()
        self.assertTrue(text.endswith('M  END\n'))
        self.assertIn(' O ', text)

    def test_one_pass_options_give_exactly_that_pass(self):
        best = run(PHENOL).stdout
        one = run('--config', '0', PHENOL).stdout
        mask = lambda t: t.decode().split('\n', 2)[2]
        # The phenol drawing is clean, so the search keeps its first reading, the same pass.
        self.assertEqual(mask(best), mask(one))
        self.assertEqual(run('--level', '150', PHENOL).returncode, 0)

    def test_search_threads_change_neither_the_reading_nor_the_log(self):
        page = os.path.join(DATA, 'recognition', 'isonicotinic_acid_small.png')
        # Time stamps and stage durations vary from run to run.
        lines = lambda t: [re.sub(r'^\[[0-9.]*\]| \([0-9.]*\)$', '', l)
                           for l in t.decode().splitlines()]
        one = run('-v', '--search-threads', '1', page)
        three = run('-v', '--search-threads', '3', page)
        self.assertEqual(three.returncode, 0, three.stderr)
        self.assertEqual(masked(three.stdout.decode()), masked(one.stdout.decode()))
        self.assertEqual(lines(three.stderr), lines(one.stderr))
        self.assertGreater(sum('Variant ' in l for l in lines(one.stderr)), 1)

    def test_json_line_has_every_field(self):
        done = run('--json', PHENOL)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1)
        reading = json.loads(lines[0])
        for field in ('file', 'ok', 'molfile', 'confidence', 'error', 'seconds', 'variant',
                      'diagnostics'):
            self.assertIn(field, reading)
        self.assertTrue(reading['ok'])
        self.assertIsNone(reading['error'])
        self.assertTrue(0 <= reading['confidence'] <= 1)
        self.assertEqual(reading['file'], PHENOL)
        self.assertTrue(reading['molfile'].endswith('M  END\n'))
        self.assertIn('plausibility', reading['diagnostics'])

    def test_failures_are_reported_in_json_and_by_status(self):
        done = run('--json', os.path.join(DATA, 'png', 'truncated.png'))
        self.assertEqual(done.returncode, 1)
        reading = json.loads(done.stdout.decode())
        self.assertFalse(reading['ok'])
        self.assertIsNone(reading['molfile'])
        self.assertIsNone(reading['confidence'])
        self.assertIn('Png error', reading['error'])

    def test_a_reading_below_the_confidence_floor_is_set_aside(self):
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, 'phenol.mol')
            done = run('--min-confidence', '1', '-o', out, PHENOL)
            self.assertEqual(done.returncode, 1)
            self.assertIn(b'below', done.stderr)
            self.assertFalse(os.path.exists(out))
            done = run('--min-confidence', '0', '-o', out, PHENOL)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(os.path.exists(out))

    def test_bad_usage_exits_2(self):
        for args in (['--min-confidence', '1.5', PHENOL], ['--time-budget', '-1', PHENOL],
                     ['--search-threads', '-1', PHENOL], ['--search-threads', 'x', PHENOL],
                     ['--config', '7', PHENOL], ['--frobnicate', PHENOL], []):
            self.assertEqual(run(*args).returncode, 2, args)

    def test_groups_are_expanded_unless_wanted_as_drawn(self):
        page = os.path.join(DATA, 'recognition', 'phenylalanine.png')
        expanded = run('--config', '0', page).stdout.decode()
        self.assertIn(' SUP 0 ', expanded)
        self.assertIn('LABEL="CO2H"', expanded)
        drawn = run('--config', '0', '--as-drawn', page).stdout.decode()
        self.assertNotIn('SGROUP', drawn)
        self.assertIn(' CO2H ', drawn)

    def test_a_malformed_group_file_names_its_line(self):
        with tempfile.TemporaryDirectory() as work:
            groups = os.path.join(work, 'my.groups')
            with open(groups, 'w') as f:
                f.write('Th *c1cccs1\nBad no-star-here\n')
            done = run('--groups', groups, PHENOL)
            self.assertEqual(done.returncode, 1)
            self.assertIn(b'line 2', done.stderr)

    def test_png_from_standard_input(self):
        with open(PHENOL, 'rb') as f:
            done = run('-', stdin=f.read())
        self.assertEqual(done.returncode, 0, done.stderr)


class Batch(unittest.TestCase):
    """Several images at once: a folder with an unreadable file among the drawings."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='varlo_batch_')
        self.folder = os.path.join(self.work, 'pages')
        os.mkdir(self.folder)
        for png in sorted(glob.glob(os.path.join(RECOGNITION, '*.png'))):
            shutil.copy(png, self.folder)
        shutil.copy(TRUNCATED, os.path.join(self.folder, 'broken.png'))
        self.names = sorted(n[:-4] for n in os.listdir(self.folder))

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_a_folder_is_read_next_to_its_images_and_failures_do_not_stop_it(self):
        done = run('-j', '3', self.folder)
        self.assertEqual(done.returncode, 1, done.stderr)
        written = sorted(n[:-4] for n in os.listdir(self.folder) if n.endswith('.mol'))
        self.assertEqual(written, [n for n in self.names if n != 'broken'])
        err = done.stderr.decode()
        self.assertIn('broken.png', err)
        self.assertIn('9 images', err)
        self.assertIn('8 recognised, 1 failed, 0 below the confidence floor', err)
        self.assertEqual(done.stdout, b'')

    def test_workers_give_the_molfiles_of_single_runs_into_the_output_folder(self):
        one, many = os.path.join(self.work, 'one'), os.path.join(self.work, 'many', 'mols')
        self.assertEqual(run('-j', '1', '-o', one, self.folder).returncode, 1)
        self.assertEqual(run('-j', '4', '-o', many, self.folder).returncode, 1)
        for name in self.names:
            if name == 'broken':
                self.assertFalse(os.path.exists(os.path.join(many, 'broken.mol')))
                continue
            single = run(os.path.join(self.folder, name + '.png'))
            self.assertEqual(single.returncode, 0, single.stderr)
            expected = masked(single.stdout.decode())
            self.assertEqual(masked(read_text(os.path.join(one, name + '.mol'))), expected, name)
            self.assertEqual(masked(read_text(os.path.join(many, name + '.mol'))), expected, name)

    def test_json_lines_come_in_input_order(self):
        phenol = os.path.join(RECOGNITION, 'phenol.png')
        done = run('-j', '4', '--json', phenol, self.folder, TRUNCATED)
        self.assertEqual(done.returncode, 1)
        lines = [json.loads(line) for line in done.stdout.decode().splitlines()]
        expected = [phenol] + [os.path.join(self.folder, n + '.png') for n in self.names]
        self.assertEqual([line['file'] for line in lines], expected + [TRUNCATED])
        self.assertEqual([line['ok'] for line in lines].count(False), 2)
        for line in lines:
            self.assertEqual(line['ok'], line['molfile'] is not None)
        # JSON alone writes no molfile files.
        self.assertFalse(any(n.endswith('.mol') for n in os.listdir(self.folder)))

    def test_sd_file_holds_every_reading_with_its_file_and_confidence(self):
        sdf = os.path.join(self.work, 'all.sdf')
        done = run('-j', '3', '--sdf', sdf, self.folder)
        self.assertEqual(done.returncode, 1)
        text = read_text(sdf)
        self.assertTrue(text.endswith('$$$$\n'))
        records = text.split('$$$$\n')[:-1]
        self.assertEqual(len(records), len(self.names) - 1)
        files = []
        for record in records:
            molfile, fields = record.split('M  END\n')
            self.assertIn('M  V30 BEGIN CTAB', molfile)
            lines = fields.split('\n')
            self.assertEqual(lines[0], '> <file>')
            files.append(lines[1])
            self.assertEqual(lines[3], '> <confidence>')
            self.assertTrue(0 <= float(lines[4]) <= 1)
        self.assertEqual(files, [os.path.join(self.folder, n + '.png')
                                 for n in self.names if n != 'broken'])
        self.assertFalse(any(n.endswith('.mol') for n in os.listdir(self.folder)))

    def test_overlays_for_one_image_and_for_a_batch(self):
        picture = os.path.join(self.work, 'phenol.overlay.png')
        done = run('--overlay', picture, os.path.join(self.folder, 'phenol.png'))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(is_rgb_png(picture))
        pictures = os.path.join(self.work, 'pictures')
        self.assertEqual(run('--overlay-dir', pictures, '--json', self.folder).returncode, 1)
        self.assertEqual(sorted(os.listdir(pictures)),
                         [n + '.overlay.png' for n in self.names if n != 'broken'])
        self.assertTrue(all(is_rgb_png(os.path.join(pictures, p)) for p in os.listdir(pictures)))

    def test_readings_below_the_floor_are_counted_apart(self):
        done = run('--min-confidence', '1', self.folder)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b'0 recognised, 1 failed, 8 below the confidence floor', done.stderr)
        self.assertFalse(any(n.endswith('.mol') for n in os.listdir(self.folder)))

    def test_every_reading_succeeds_exit_0(self):
        os.remove(os.path.join(self.folder, 'broken.png'))
        done = run('-j', '2', self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b'8 recognised, 0 failed', done.stderr)

    def test_progress_bar_only_on_a_terminal(self):
        master, slave = pty.openpty()
        try:
            done = subprocess.run([VARLO, '-o', os.path.join(self.work, 'out'), self.folder],
                                  stdout=subprocess.DEVNULL, stderr=slave, timeout=300)
            os.close(slave)
            slave = None
            shown = b''
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b'9/9 [', shown)
        self.assertIn(b'\r', shown)
        piped = run('-o', os.path.join(self.work, 'out2'), self.folder)
        self.assertNotIn(b'[', piped.stderr)

    def test_workers_meeting_pdfs_at_once_all_render_them(self):
        # Each worker starts on a PDF: the renderer module is opened once, for all of them.
        pdfs = os.path.join(self.work, 'pdfs')
        os.mkdir(pdfs)
        names = [os.path.join(pdfs, 'copy%d.pdf' % i) for i in range(4)]
        for name in names:
            shutil.copy(os.path.join(PAGES, 'two_pages.pdf'), name)
        done = run('-j', '4', '--all', '--json', '--dpi', '100', pdfs)
        self.assertEqual(done.returncode, 0, done.stderr)
        pages = {}
        for line in done.stdout.decode().splitlines():
            record = json.loads(line)
            pages.setdefault(record['file'], set()).add(record['page'])
        self.assertEqual(pages, {name: {1, 2} for name in names})

    def test_bad_batch_usage_exits_2_before_any_work(self):
        other = os.path.join(self.work, 'other')
        os.mkdir(other)
        shutil.copy(os.path.join(self.folder, 'phenol.png'), other)
        out = os.path.join(self.work, 'never')
        for args in (['--overlay', 'x.png', self.folder], ['-j', '0', self.folder],
                     ['-', self.folder], ['-o', out, self.folder, other]):
            done = run(*args)
            self.assertEqual(done.returncode, 2, (args, done.stderr))
        # Two images named alike would write one molfile: refused before anything is made.
        self.assertFalse(os.path.exists(out))


PAGES = os.path.join(DATA, 'pages')


class WholePages(unittest.TestCase):
    """--all: every structure of every page, as SD records or JSON lines."""

    def test_sd_records_of_every_structure_with_page_and_box(self):
        done = run('--all', os.path.join(PAGES, 'three_drawings.png'))
        self.assertEqual(done.returncode, 0, done.stderr)
        records = done.stdout.decode().split('$$$$\n')[:-1]
        self.assertEqual(len(records), 3)
        for number, record in enumerate(records, 1):
            self.assertIn('> <page>\n1\n', record)
            self.assertIn('> <structure>\n%d\n' % number, record)
            box = record.split('> <box>\n')[1].split('\n')[0].split()
            self.assertEqual(len(box), 4)
            self.assertTrue(all(int(v) >= 0 for v in box) and int(box[2]) > 0, record)

    def test_json_lines_carry_the_page_of_each_structure(self):
        for name in ('two_pages.tif', 'two_pages.pdf'):
            done = run('--all', '--json', '--dpi', '100', os.path.join(PAGES, name))
            self.assertEqual(done.returncode, 0, done.stderr)
            lines = [json.loads(line) for line in done.stdout.decode().splitlines()]
            self.assertEqual(sorted({line['page'] for line in lines}), [1, 2], name)
            self.assertTrue(all(line['ok'] and 'V3000' in line['molfile'] for line in lines))

    def test_a_batch_of_pages_goes_on_past_a_broken_file(self):
        with tempfile.TemporaryDirectory() as work:
            for name in ('two_pages.pdf', 'drawing.jpg', 'truncated.pdf'):
                shutil.copy(os.path.join(PAGES, name), work)
            sdf = os.path.join(work, 'all.sdf')
            done = run('--all', '--sdf', sdf, work)
            self.assertEqual(done.returncode, 1)
            self.assertIn(b'truncated.pdf', done.stderr)
            self.assertIn(b'1 failed', done.stderr)
            files = [r.split('> <file>\n')[1].split('\n')[0]
                     for r in read_text(sdf).split('$$$$\n')[:-1]]
            self.assertIn(os.path.join(work, 'drawing.jpg'), files)
            self.assertIn(os.path.join(work, 'two_pages.pdf'), files)

    @unittest.skipUnless(sys.platform.startswith('linux') and shutil.which('ldd'),
                         'uses the Linux loader')
    def test_without_the_renderer_module_pdfs_fail_and_images_are_read(self):
        # The module is looked for beside the libvarlo_c that the tool runs with: the same
        # library, given from a folder of its own, has none beside it.
        linked = subprocess.run(['ldd', VARLO], capture_output=True, text=True, check=True)
        soname, library = re.search(r'^\s*(libvarlo_c\S*) => (\S+)', linked.stdout, re.M).groups()
        pdf = os.path.join(PAGES, 'two_pages.pdf')
        with tempfile.TemporaryDirectory() as alone:
            os.symlink(os.path.abspath(library), os.path.join(alone, soname))
            done = run('--all', '--json', pdf, os.path.join(PAGES, 'drawing.png'),
                       env=dict(os.environ, LD_LIBRARY_PATH=alone))
            missing = os.path.join(alone, 'varlo', 'varlo_pdf.so')
        self.assertEqual(done.returncode, 1, done.stderr)
        lines = [json.loads(line) for line in done.stdout.decode().splitlines()]
        self.assertEqual([line['ok'] for line in lines], [False, True])
        self.assertTrue(lines[0]['error'].startswith(
            pdf + ': cannot load the PDF renderer module varlo_pdf.so: ' + missing), lines[0])

    def test_a_jpeg_reads_like_its_png(self):
        jpeg = run('--config', '0', os.path.join(PAGES, 'drawing.jpg'))
        png = run('--config', '0', os.path.join(PAGES, 'drawing.png'))
        self.assertEqual(jpeg.returncode, 0, jpeg.stderr)
        # JPEG's losses move a coordinate by a hair at most; atoms and bonds are the same.
        def table(molfile):
            return [' '.join(line.split()[:4]) if ' V30 ' in line else line
                    for line in molfile.split('\n')[2:]]
        self.assertEqual(table(jpeg.stdout.decode()), table(png.stdout.decode()))

    def test_bad_usage_of_whole_pages(self):
        page = os.path.join(PAGES, 'drawing.png')
        for args in (['--all', '-o', 'x.mol', page], ['--all', '--overlay', 'x.png', page],
                     ['--all', '--dpi', '20', page], ['--dpi', 'many', page]):
            self.assertEqual(run(*args).returncode, 2, args)
        done = run(os.path.join(PAGES, 'two_pages.pdf'))
        self.assertEqual(done.returncode, 1)
        self.assertIn(b'--all', done.stderr)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
