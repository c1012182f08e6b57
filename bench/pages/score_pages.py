#!/usr/bin/env python3
"""Scores the reading of whole pages against their truth.

    /usr/bin/python3 bench/pages/score_pages.py BUILD_DIR PAGE_DIR [--time-budget S] [-v]

PAGE_DIR holds pages made by bench/pages/make_pages.py (page_NNN.png, .jpg or .tif with
page_NNN.json).
BUILD_DIR/bench/page_reading reads every structure of every page; each found structure is
matched to the true structure whose box overlaps it most (intersection over union at least
0.5), and a matched reading is exact when its molecule, taken through RDKit (Debian's
python3-rdkit), has the true canonical SMILES. Prints the page-level figures: structures found,
boxes matched, text or other regions read as structures, readings exact, and the time per page.
"""
import argparse
import glob
import json
import os
import subprocess
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog('rdApp.*')


def iou(a, b):
    ax1, ay1, bx1, by1 = a[0] + a[2], a[1] + a[3], b[0] + b[2], b[1] + b[3]
    w = min(ax1, bx1) - max(a[0], b[0])
    h = min(ay1, by1) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return 0.0
    inter = w * h
    return inter / float(a[2] * a[3] + b[2] * b[3] - inter)


def smiles_of(molfile):
    mol = Chem.MolFromMolBlock(molfile, sanitize=True)
    if mol is None:
        return None
    Chem.RemoveStereochemistry(mol)
    return Chem.MolToSmiles(mol)


def canonical(smiles):
    mol = Chem.MolFromSmiles(smiles)
    Chem.RemoveStereochemistry(mol)
    return Chem.MolToSmiles(mol)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('build')
    parser.add_argument('pages')
    parser.add_argument('--time-budget', default=None)
    parser.add_argument('-v', action='store_true', help='print every structure')
    args = parser.parse_args()
    pages = sorted(p for p in glob.glob(os.path.join(args.pages, 'page_*.*'))
                   if not p.endswith('.json'))
    if not pages:
        sys.exit('score_pages: no page_* images in %s' % args.pages)
    command = [os.path.join(args.build, 'bench', 'page_reading')]
    if args.time_budget:
        command += ['--time-budget', args.time_budget]
    out = subprocess.run(command + pages, stdout=subprocess.PIPE, check=False, text=True).stdout
    found = {}
    seconds = {}
    for line in out.splitlines():
        record = json.loads(line)
        if 'error' in record:
            print('%s: %s' % (record['file'], record['error']))
        elif 'seconds' in record:
            seconds[record['file']] = record['seconds']
        else:
            found.setdefault(record['file'], []).append(record)

    totals = dict(truth=0, found=0, matched=0, false_regions=0, exact=0)
    ious = []
    for page in pages:
        truth = json.load(open(os.path.splitext(page)[0] + '.json'))
        wanted = truth['structures']
        got = found.get(page, [])
        totals['truth'] += len(wanted)
        totals['found'] += len(got)
        taken = set()
        for g in got:
            best, best_iou = None, 0.5
            for i, w in enumerate(wanted):
                overlap = iou(g['box'], w['box'])
                if i not in taken and overlap >= best_iou:
                    best, best_iou = i, overlap
            if best is None:
                totals['false_regions'] += 1
                if args.v:
                    print('%s: region %s matches no structure' % (os.path.basename(page), g['box']))
                continue
            taken.add(best)
            totals['matched'] += 1
            ious.append(best_iou)
            read = smiles_of(g['molfile'])
            exact = read == canonical(wanted[best]['smiles'])
            totals['exact'] += exact
            if args.v:
                print('%s: %-32s %s %s (box IoU %.2f, confidence %.2f)' % (
                    os.path.basename(page), wanted[best]['smiles'], 'exact' if exact else 'read',
                    read, best_iou, g['confidence']))
        if args.v:
            for i, w in enumerate(wanted):
                if i not in taken:
                    print('%s: %s at %s not found' % (os.path.basename(page), w['smiles'], w['box']))

    times = [seconds[p] for p in pages if p in seconds]
    print('pages: %d' % len(pages))
    print('structures: %d on the pages, %d found' % (totals['truth'], totals['found']))
    print('boxes matched: %d of %d (%.1f%%), mean intersection over union %.3f' % (
        totals['matched'], totals['truth'], 100.0 * totals['matched'] / max(1, totals['truth']),
        sum(ious) / max(1, len(ious))))
    print('regions read that hold no structure: %d' % totals['false_regions'])
    print('readings exact: %d of %d (%.1f%%)' % (
        totals['exact'], totals['truth'], 100.0 * totals['exact'] / max(1, totals['truth'])))
    if times:
        print('seconds per page: mean %.2f, slowest %.2f' % (sum(times) / len(times), max(times)))


if __name__ == '__main__':
    main()
