"""The varlo command line as a user drives it: default and one-pass modes, JSON lines, the
confidence floor and the exit statuses.

    /usr/bin/python3 tests/tools/varlo_cli_test.py VARLO DATA_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

VARLO = sys.argv[1] if len(sys.argv) > 1 else 'build/tools/varlo'
DATA = sys.argv[2] if len(sys.argv) > 2 else 'tests/data'
PHENOL = os.path.join(DATA, 'recognition', 'phenol.png')


def run(*args, stdin=None):
    return subprocess.run([VARLO, *args], input=stdin, capture_output=True, timeout=120)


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


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0]], verbosity=2)
