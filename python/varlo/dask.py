"""Recognition of many images with Dask: on this machine, or unchanged on a dask.distributed
cluster of many machines.

    from dask.distributed import Client
    import varlo.dask
    client = Client('tcp://scheduler:8786')          # or Client(n_workers=4) on this machine
    records = varlo.dask.recognize_files(varlo.dask.images(['pages/']))
    varlo.dask.write_json_lines(records, 'readings.jsonl')
    varlo.dask.write_sdf(records, 'readings.sdf')

or from the shell:

    python3 -m varlo.dask --workers 4 --jsonl readings.jsonl pages/
    python3 -m varlo.dask --scheduler tcp://scheduler:8786 --sdf readings.sdf pages/

Every worker thread of every worker process holds its own varlo Session. The workers open the
image files themselves, so every worker must see them under the same paths (a shared folder),
and must be able to import varlo and load its library. Each record has the fields of one line
of `varlo --json`: file, ok, molfile, confidence, error, seconds, variant, diagnostics.
"""
import argparse
import json
import os
import sys
import threading
import time

import dask.bag

import varlo

__all__ = ['images', 'read_image', 'recognize_files', 'write_json_lines', 'write_sdf', 'main']

IMAGE_EXTENSIONS = ('.png',)

_local = threading.local()


def images(paths):
    """Image files and folders to a list of image files: a folder gives its *.png files in name
    order, anything else is taken as it is."""
    found = []
    for path in paths:
        path = os.fspath(path)
        if os.path.isdir(path):
            found += sorted(os.path.join(path, name) for name in os.listdir(path)
                            if name.lower().endswith(IMAGE_EXTENSIONS) and
                            os.path.isfile(os.path.join(path, name)))
        else:
            found.append(path)
    return found


def read_image(path, config=None, time_budget=None):
    """Reads one image with this thread's Session into a record; a failure is a record too."""
    key = (config, time_budget)
    if getattr(_local, 'key', None) != key:
        _local.session, _local.key = varlo.Session(config=config, time_budget=time_budget), key
    start = time.monotonic()
    record = {'file': path, 'ok': False, 'molfile': None, 'confidence': None, 'error': None,
              'seconds': 0.0, 'variant': None, 'diagnostics': None}
    try:
        result = _local.session.recognize(path)
        record.update(ok=True, molfile=result.molfile, confidence=result.confidence,
                      variant=result.variant, diagnostics=result.diagnostics)
    except (varlo.VarloError, OSError, ValueError) as error:
        record['error'] = str(error)
    record['seconds'] = round(time.monotonic() - start, 3)
    return record


def recognize_files(paths, config=None, time_budget=None, partitions=None):
    """Reads every image with Dask, on the cluster of the current dask.distributed Client if
    there is one (else on local processes), and returns the records in the order of `paths`.
    `partitions` sets how many pieces the list is cut into (default: one per image, up to
    1000)."""
    paths = [os.fspath(p) for p in paths]
    if not paths:
        return []
    pieces = partitions or min(len(paths), 1000)
    bag = dask.bag.from_sequence(paths, npartitions=pieces)
    return bag.map(read_image, config=config, time_budget=time_budget).compute()


def _open(target):
    return (open(target, 'w', encoding='utf-8'), True) if isinstance(target, (str, os.PathLike)) \
        else (target, False)


def write_json_lines(records, target):
    """Writes one JSON object per record, a line each, to a path or an open text file."""
    out, owned = _open(target)
    try:
        for record in records:
            out.write(json.dumps(record, separators=(',', ':')) + '\n')
    finally:
        if owned:
            out.close()


def write_sdf(records, target):
    """Writes the readings of the records that succeeded as one SD file, with the data fields
    file and confidence, to a path or an open text file."""
    out, owned = _open(target)
    try:
        for record in records:
            if not record['ok']:
                continue
            name = record['file'].replace('\n', ' ').replace('\r', ' ')
            out.write(record['molfile'])
            out.write('> <file>\n%s\n\n' % name)
            if record['confidence'] is not None:
                out.write('> <confidence>\n%.4f\n\n' % record['confidence'])
            out.write('$$$$\n')
    finally:
        if owned:
            out.close()


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog='python3 -m varlo.dask',
        description='Recognise many images with Dask. Exit status: 0 every image recognised, '
                    '1 any failure, 2 bad usage.')
    parser.add_argument('inputs', nargs='+', metavar='IMAGE|FOLDER')
    where = parser.add_mutually_exclusive_group()
    where.add_argument('--scheduler', metavar='ADDRESS',
                       help='the dask.distributed scheduler to use, e.g. tcp://host:8786')
    where.add_argument('--workers', type=int, metavar='N',
                       help='start a cluster of N worker processes on this machine')
    parser.add_argument('--config', type=int, metavar='N',
                        help='one pass with configuration N instead of the search')
    parser.add_argument('--time-budget', type=float, metavar='S')
    parser.add_argument('--jsonl', metavar='FILE', help="records as JSON lines ('-': stdout)")
    parser.add_argument('--sdf', metavar='FILE', help='the readings as one SD file')
    options = parser.parse_args(argv)
    if options.workers is not None and options.workers < 1:
        parser.error('--workers needs at least 1')
    paths = images(options.inputs)
    if not paths:
        parser.error('no image found')

    client = cluster = None
    if options.scheduler or options.workers:
        from dask.distributed import Client, LocalCluster
        if options.workers:
            cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1,
                                   dashboard_address=None)
        client = Client(options.scheduler or cluster)
    try:
        records = recognize_files(paths, config=options.config, time_budget=options.time_budget)
    finally:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    if options.jsonl:
        write_json_lines(records, sys.stdout if options.jsonl == '-' else options.jsonl)
    if options.sdf:
        write_sdf(records, options.sdf)
    failed = [r for r in records if not r['ok']]
    for record in failed:
        print('varlo: %s: %s' % (record['file'], record['error']), file=sys.stderr)
    print('varlo: %d images: %d recognised, %d failed'
          % (len(records), len(records) - len(failed), len(failed)), file=sys.stderr)
    return 1 if failed else 0


if __name__ == '__main__':
    # Run as `python3 -m varlo.dask`, this file is __main__; the workers must be handed the
    # functions of the importable varlo.dask instead, which they look up by name.
    from varlo.dask import main as _main
    sys.exit(_main())
