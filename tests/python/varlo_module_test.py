"""The Python module as its users call it, on the built library.

    VARLO_LIBRARY=build/libvarlo_c.so PYTHONPATH=python /usr/bin/python3 \\
        tests/python/varlo_module_test.py DATA_DIR HEADER
"""
import os
import re
import sys
import tempfile
import threading
import unittest

import numpy

import varlo
from varlo import _lib

DATA = sys.argv[1] if len(sys.argv) > 1 else 'tests/data'
HEADER = sys.argv[2] if len(sys.argv) > 2 else 'include/varlo_c.h'
PHENOL = os.path.join(DATA, 'recognition', 'phenol.png')
SMALL = os.path.join(DATA, 'recognition', 'isonicotinic_acid_small.png')
TRUNCATED = os.path.join(DATA, 'png', 'truncated.png')


def masked(molfile):
    lines = molfile.split('\n')
    return '\n'.join(lines[:1] + lines[2:])


def hexagon(size=160, radius=40):
    """A grey page with a hexagon of 3-pixel lines, 0 ink on 255 paper."""
    page = numpy.full((size, size), 255, numpy.uint8)
    ys, xs = numpy.mgrid[0:size, 0:size]
    corners = [(size / 2 + radius * numpy.cos(a), size / 2 + radius * numpy.sin(a))
               for a in numpy.arange(6) * numpy.pi / 3 - numpy.pi / 2]
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        dx, dy = bx - ax, by - ay
        t = numpy.clip(((xs - ax) * dx + (ys - ay) * dy) / (dx * dx + dy * dy), 0, 1)
        page[numpy.hypot(xs - ax - t * dx, ys - ay - t * dy) <= 1.5] = 0
    return page


class Library(unittest.TestCase):
    def test_every_function_of_the_header_is_declared_in_its_order(self):
        with open(HEADER) as f:
            declared = re.findall(r'^VARLO_API\b[^(]*?\b(varlo\w+)\s*\(', f.read(), re.M)
        self.assertEqual([name for name, _, _ in _lib.SIGNATURES], declared)


class Recognize(unittest.TestCase):
    def test_a_path_bytes_and_an_array_of_the_same_page_read_alike(self):
        from_path = varlo.recognize(PHENOL)
        with open(PHENOL, 'rb') as f:
            from_bytes = varlo.recognize(f.read())
        self.assertTrue(from_path.molfile.endswith('M  END\n'))
        self.assertIn(' O ', from_path.molfile)
        self.assertEqual(masked(from_path.molfile), masked(from_bytes.molfile))
        self.assertTrue(0 <= from_path.confidence <= 1)
        self.assertEqual(from_path.diagnostics['confidence'], round(from_path.confidence, 4))
        self.assertEqual(from_path.variant, from_path.diagnostics['variant'])

        # Any format the library reads, told by the content.
        jpeg = varlo.recognize(os.path.join(DATA, 'pages', 'drawing.jpg'), config=0)
        self.assertIn('V3000', jpeg.molfile)

        page = hexagon()
        array = varlo.recognize(page)
        self.assertEqual(array.molfile.count(' C '), 6)
        # A view that is not contiguous is read as the page it shows.
        wide = numpy.full((160, 320), 255, numpy.uint8)
        wide[:, ::2] = page
        self.assertEqual(masked(varlo.recognize(wide[:, ::2]).molfile), masked(array.molfile))

    def test_one_pass_with_a_configuration(self):
        result = varlo.recognize(SMALL, config=0)
        self.assertEqual(result.variant, 'session')
        self.assertEqual(masked(result.molfile), masked(varlo.Session(config=0).recognize(SMALL).molfile))
        with self.assertRaises(ValueError):
            varlo.recognize(PHENOL, config=varlo.configs_count())

    def test_failures_raise_the_library_message(self):
        with self.assertRaises(varlo.VarloError) as caught:
            varlo.recognize(TRUNCATED)
        self.assertIn('Png error', str(caught.exception))
        with self.assertRaises(varlo.VarloError) as caught:
            varlo.recognize(os.path.join(DATA, 'no such file.png'))
        self.assertIn('no such file.png', str(caught.exception))
        with self.assertRaises(varlo.VarloError):
            varlo.recognize(b'')
        for bad in (numpy.zeros((4, 4, 3), numpy.uint8), numpy.zeros((4, 4), numpy.float32)):
            with self.assertRaises(ValueError):
                varlo.recognize(bad)
        with self.assertRaises(TypeError):
            varlo.recognize(42)

    def test_to_rdkit(self):
        try:
            from rdkit import Chem
        except ImportError:
            self.skipTest('RDKit is not installed')
        molecule = varlo.recognize(PHENOL).to_rdkit()
        self.assertEqual(Chem.MolToSmiles(molecule), 'Oc1ccccc1')

    def test_groups_are_expanded_unless_wanted_as_drawn(self):
        page = os.path.join(DATA, 'recognition', 'phenylalanine.png')
        expanded = varlo.recognize(page, config=0).molfile
        self.assertIn('LABEL="CO2H"', expanded)
        drawn = varlo.Session(config=0, as_drawn=True).recognize(page).molfile
        self.assertNotIn('SGROUP', drawn)
        self.assertIn(' CO2H ', drawn)
        with tempfile.TemporaryDirectory() as work:
            groups = os.path.join(work, 'my.groups')
            with open(groups, 'w') as f:
                f.write('Bad no-star-here\n')
            with self.assertRaises(varlo.VarloError) as caught:
                varlo.Session(groups=groups).recognize(page)
            self.assertIn('line 1', str(caught.exception))


class Sessions(unittest.TestCase):
    def test_a_session_reads_every_page_as_on_its_own(self):
        alone = masked(varlo.Session().recognize(SMALL).molfile)
        with varlo.Session() as session:
            session.recognize(PHENOL)
            session.recognize(hexagon())
            self.assertEqual(masked(session.recognize(SMALL).molfile), alone)

    def test_search_threads_leave_the_reading_alone(self):
        one = varlo.Session(search_threads=1).recognize(SMALL)
        every = varlo.Session(search_threads=0).recognize(SMALL)
        self.assertEqual(masked(every.molfile), masked(one.molfile))
        self.assertEqual([v['name'] for v in every.diagnostics['variants']],
                         [v['name'] for v in one.diagnostics['variants']])
        with self.assertRaises(ValueError):
            varlo.Session(search_threads=-1)

    def test_overlay_of_the_last_reading(self):
        session = varlo.Session()
        with self.assertRaises(varlo.VarloError):
            session.save_overlay(os.path.join(tempfile.gettempdir(), 'never.png'))
        session.recognize(PHENOL)
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, 'overlay.png')
            session.save_overlay(path)
            with open(path, 'rb') as f:
                head = f.read(26)
        self.assertEqual(head[:8], b'\x89PNG\r\n\x1a\n')
        self.assertEqual(head[25], 2)  # RGB
        session.close()

    def test_threads_each_with_a_session_read_like_one(self):
        pages = [PHENOL, SMALL, TRUNCATED] * 4
        expected = []
        for page in pages:
            try:
                expected.append(masked(varlo.recognize(page).molfile))
            except varlo.VarloError as error:
                expected.append(str(error))
        got = [None] * len(pages)

        def work(first):
            session = varlo.Session()
            for i in range(first, len(pages), 4):
                try:
                    got[i] = masked(session.recognize(pages[i]).molfile)
                except varlo.VarloError as error:
                    got[i] = str(error)

        threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(got, expected)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0]], verbosity=2)
