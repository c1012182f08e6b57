#!/usr/bin/env python3
"""Renders the drawings that the speed benchmarks recognise, with RDKit (Debian's python3-rdkit).

    /usr/bin/python3 bench/data/make_drawings.py

One drug-like molecule (rings, double bonds, hetero-atom labels, a wedge and a hashed wedge) drawn
at three page widths, about 300, 1000 and 2500 pixels, with lines and letters scaled alike:
<name>_<width>.png, 8-bit grey, black ink on white. The drawings are committed; the build never
runs this script.
"""
import os
import struct
import sys
import zlib

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))

NAME = 'drawing'
SMILES = 'C[C@@H](NC(=O)c1ccc(Cl)cc1)[C@H](O)c1ccc(O)c(N)c1'
WIDTHS = (300, 1000, 2500)
# Height over width of every page.
ASPECT = 0.7
# Line width at 300 pixels of page width; it grows with the page.
BASE_LINE_WIDTH = 2


def grey_png(path, width, height, grey):
    """An 8-bit grey PNG, written with zlib alone."""
    raw = b''.join(b'\x00' + grey[y * width:(y + 1) * width] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    header = struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def render(mol, width):
    height = int(round(width * ASPECT))
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.useBWAtomPalette()
    options.bondLineWidth = max(1, int(round(BASE_LINE_WIDTH * width / WIDTHS[0])))
    options.scaleBondWidth = False
    options.maxFontSize = -1
    options.minFontSize = -1
    options.includeMetadata = False
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    return drawer.GetDrawingText()


def to_grey(png_bytes):
    """Decodes the 8-bit RGB or RGBA PNG that Cairo writes into grey bytes (Debian's RDKit
    comes without PIL), composited over white paper."""
    pos = 8
    chunks = []
    while pos < len(png_bytes):
        length = struct.unpack('>I', png_bytes[pos:pos + 4])[0]
        kind = png_bytes[pos + 4:pos + 8]
        chunks.append((kind, png_bytes[pos + 8:pos + 8 + length]))
        pos += 12 + length
    header = dict(chunks)[b'IHDR']
    width, height, depth, colour = struct.unpack('>IIBB', header[:10])
    if depth != 8 or colour not in (2, 6):
        raise SystemExit('unexpected PNG layout %d/%d' % (depth, colour))
    channels = 3 if colour == 2 else 4
    data = zlib.decompress(b''.join(d for k, d in chunks if k == b'IDAT'))
    stride = width * channels
    grey = bytearray(width * height)
    previous = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = data[pos]
        line = bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + pred) & 255
        for x in range(width):
            r, g, b = line[x * channels:x * channels + 3]
            a = line[x * channels + 3] if channels == 4 else 255
            v = (299 * r + 587 * g + 114 * b) // 1000
            grey[y * width + x] = (v * a + 255 * (255 - a)) // 255
        previous = line
    return width, height, bytes(grey)


def main():
    mol = Chem.MolFromSmiles(SMILES)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    for width in WIDTHS:
        w, h, grey = to_grey(render(Chem.Mol(mol), width))
        grey_png(os.path.join(HERE, '%s_%d.png' % (NAME, width)), w, h, grey)
    with open(os.path.join(HERE, NAME + '.smi'), 'w') as f:
        f.write(SMILES + '\t' + NAME + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
