#!/usr/bin/env python3
"""Writes the page fixtures of the separation tests.

Each <name>.png is a black-and-white drawing of a hydroxypyridine: a hexagon with inner
double-bond lines, the label "N" in the ring and the label "OH" on a bond, once large
(4-hydroxypyridine, letters about 29 pixels high) and once small (2-hydroxypyridine, about 15).
Beside it, <name>.expected lists what the tests must find on the page binarised at 200 and
segmented with 8-connectivity:

    segments <number of components>
    letter <x> <y> <width> <height>     (one line per letter, in row-major order of first pixel)

The letters are told apart from the line work independently of the library: the same drawing is
rendered a second time with coloured heteroatoms, and a component is a letter when every one of
its pixels that is dark in the colour rendering is coloured (bonds always hold some black, the
carbon half of every bond).

Run with Debian's python3-rdkit: /usr/bin/python3 tests/data/separation/make_fixtures.py
"""
import os
import struct
import zlib

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
THRESHOLD = 200
# name, SMILES, page width and height
PAGES = [
    ('hydroxypyridine4', 'Oc1ccncc1', 400, 300),
    ('hydroxypyridine2_small', 'Oc1ccccn1', 200, 150),
]


def render(mol, width, height, black_and_white):
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.bondLineWidth = 2
    options.includeMetadata = False
    if black_and_white:
        options.useBWAtomPalette()
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    return drawer.GetDrawingText()


def decode_png(data):
    """Decodes a non-interlaced 8-bit RGB or RGBA PNG into rows of (r, g, b) tuples."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xff
            elif kind == 2:
                line[i] = (line[i] + up) & 0xff
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xff
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + predictor) & 0xff
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def grey(rgb):
    r, g, b = rgb
    return 0.299 * r + 0.587 * g + 0.114 * b


def components(ink):
    """8-connected components in the order of their first pixel in row-major order."""
    height, width = len(ink), len(ink[0])
    seen = [[False] * width for _ in range(height)]
    found = []
    for y in range(height):
        for x in range(width):
            if not ink[y][x] or seen[y][x]:
                continue
            seen[y][x] = True
            work, pixels = [(x, y)], []
            while work:
                cx, cy = work.pop()
                pixels.append((cx, cy))
                for ny in range(cy - 1, cy + 2):
                    for nx in range(cx - 1, cx + 2):
                        if 0 <= nx < width and 0 <= ny < height and ink[ny][nx] and not seen[ny][nx]:
                            seen[ny][nx] = True
                            work.append((nx, ny))
            found.append(pixels)
    return found


def is_letter(pixels, colour_rows):
    dark = [colour_rows[y][x] for x, y in pixels if grey(colour_rows[y][x]) < THRESHOLD]
    coloured = [max(p) - min(p) > 60 for p in dark]
    return bool(dark) and all(coloured)


def write_page(name, smiles, width, height):
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    page_png = render(mol, width, height, True)
    page = decode_png(page_png)
    colour = decode_png(render(mol, width, height, False))

    ink = [[grey(p) < THRESHOLD for p in row] for row in page]
    found = components(ink)
    letters = []
    for pixels in found:
        if is_letter(pixels, colour):
            xs = [x for x, _ in pixels]
            ys = [y for _, y in pixels]
            letters.append((min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1))
    assert len(letters) == 3, (name, letters)  # N, O and H

    with open(os.path.join(HERE, name + '.png'), 'wb') as f:
        f.write(page_png)
    with open(os.path.join(HERE, name + '.expected'), 'w') as f:
        f.write('segments %d\n' % len(found))
        for box in letters:
            f.write('letter %d %d %d %d\n' % box)


def main():
    for page in PAGES:
        write_page(*page)


if __name__ == '__main__':
    main()
