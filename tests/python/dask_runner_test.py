"""varlo.dask on a LocalCluster of several worker processes gives the readings of one process.

    VARLO_LIBRARY=build/libvarlo_c.so PYTHONPATH=python /usr/bin/python3 \\
        tests/python/dask_runner_test.py DATA_DIR
"""
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

from dask.distributed import Client, LocalCluster

import varlo
import varlo.dask

DATA = sys.argv[1] if len(sys.argv) > 1 else 'tests/data'
FOLDER = os.path.join(DATA, 'recognition')
TRUNCATED = os.path.join(DATA, 'png', 'truncated.png')
FIELDS = ['file', 'ok', 'molfile', 'confidence', 'error', 'seconds', 'variant', 'diagnostics']


def masked(molfile):
    lines = molfile.split('\n')
    return '\n'.join(lines[:1] + lines[2:])


class DaskRunner(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.paths = varlo.dask.images([FOLDER, TRUNCATED])
        cls.cluster = LocalCluster(n_workers=3, threads_per_worker=2, processes=True,
                                   dashboard_address=None, host='127.0.0.1')
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def test_cluster_readings_equal_those_of_one_process(self):
        records = varlo.dask.recognize_files(self.paths, partitions=len(self.paths))
        self.assertEqual([r['file'] for r in records], self.paths)
        session = varlo.Session()
        for path, record in zip(self.paths, records):
            self.assertEqual(list(record), FIELDS)
            try:
                alone = session.recognize(path)
            except varlo.VarloError as error:
                self.assertFalse(record['ok'])
                self.assertEqual(record['error'], str(error))
                self.assertIsNone(record['molfile'])
                continue
            self.assertTrue(record['ok'], record['error'])
            self.assertEqual(masked(record['molfile']), masked(alone.molfile), path)
            self.assertEqual(record['confidence'], alone.confidence)
            self.assertEqual(record['variant'], alone.variant)
        # Several processes took part, each with its own sessions.
        pids = self.client.run(os.getpid)
        self.assertEqual(len(set(pids.values())), 3)

    def test_json_lines_and_sd_file(self):
        records = varlo.dask.recognize_files(self.paths)
        lines = io.StringIO()
        varlo.dask.write_json_lines(records, lines)
        parsed = [json.loads(line) for line in lines.getvalue().splitlines()]
        self.assertEqual(parsed, records)
        sdf = io.StringIO()
        varlo.dask.write_sdf(records, sdf)
        blocks = sdf.getvalue().split('$$$$\n')
        self.assertEqual(blocks[-1], '')
        self.assertEqual(len(blocks) - 1, sum(r['ok'] for r in records))
        self.assertIn('> <file>\n%s\n' % self.paths[0], blocks[0])

    def test_command_line_on_its_own_local_cluster(self):
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, 'readings.jsonl')
            done = subprocess.run([sys.executable, '-m', 'varlo.dask', '--workers', '2',
                                   '--jsonl', out, FOLDER, TRUNCATED],
                                  capture_output=True, timeout=300)
            self.assertEqual(done.returncode, 1, done.stderr)
            with open(out) as f:
                files = [json.loads(line)['file'] for line in f]
        self.assertEqual(files, self.paths)
        self.assertIn(b'1 failed', done.stderr)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0]], verbosity=2)
