#!/usr/bin/env python3
"""Writes the drawn fixtures of the ring-circle tests.

Each <name>.png is a black-and-white page, drawn here with numpy at four times the size and
averaged down, so that strokes have the grey edges of a real rendering. Ring pages show regular
hexagons (pointed top, bond length L, line width W) with a circle inside each; the other pages
show shapes that must not be taken for ring circles: a square or an ellipse inside a hexagon, a
circle with no ring around it, and a letter O beside bonds. Pages with letters are rendered with
RDKit, whose drawing code cannot draw ring circles: the fused pair is a saturated two-ring
skeleton with an OH label, drawn by RDKit, with the circles added here around the centres of its
rings.

Beside each page, <name>.expected lists what was drawn, in page pixels:

    rings <number of ring circles>
    center <x> <y>          (one line per ring circle, the centre it was drawn around)
    atoms <number of hexagon corners>
    bonds <number of hexagon sides>

Run with Debian's python3: /usr/bin/python3 tests/data/rings/make_fixtures.py
"""
import math
import os
import struct
import zlib

import numpy as np
from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
SUPERSAMPLE = 4
# The circle's radius as a share of the hexagon's inner radius, as drawing programs place it.
CIRCLE_SHARE = 0.7


class Page:
    def __init__(self, width, height):
        self.width, self.height = width, height
        n = SUPERSAMPLE
        ys, xs = np.mgrid[0:height * n, 0:width * n]
        # Sample points in page pixels; pixel (x, y) covers [x, x + 1) x [y, y + 1).
        self.x = (xs + 0.5) / n
        self.y = (ys + 0.5) / n
        self.ink = np.zeros(xs.shape, dtype=bool)

    def segment(self, a, b, width):
        ax, ay = a
        bx, by = b
        dx, dy = bx - ax, by - ay
        t = ((self.x - ax) * dx + (self.y - ay) * dy) / (dx * dx + dy * dy)
        t = np.clip(t, 0.0, 1.0)
        d = np.hypot(self.x - (ax + t * dx), self.y - (ay + t * dy))
        self.ink |= d <= width / 2.0

    def polygon(self, points, width):
        for i, p in enumerate(points):
            self.segment(p, points[(i + 1) % len(points)], width)

    def ellipse(self, center, rx, ry, width):
        u = (self.x - center[0]) / rx
        v = (self.y - center[1]) / ry
        f = np.sqrt(u * u + v * v)
        # Distance to the curve, to first order: the level offset over the gradient's length.
        grad = np.sqrt((u / rx) ** 2 + (v / ry) ** 2) / np.maximum(f, 1e-12)
        self.ink |= np.abs(f - 1.0) / np.maximum(grad, 1e-12) <= width / 2.0

    def circle(self, center, r, width):
        self.ellipse(center, r, r, width)

    def grey(self, background=None):
        n = SUPERSAMPLE
        cover = self.ink.reshape(self.height, n, self.width, n).mean(axis=(1, 3))
        grey = np.round(255.0 * (1.0 - cover)).astype(np.uint8)
        return grey if background is None else np.minimum(grey, background)


def hexagon(center, side):
    cx, cy = center
    return [(cx + side * math.cos(math.radians(90 + 60 * k)),
             cy - side * math.sin(math.radians(90 + 60 * k))) for k in range(6)]


def inner_radius(side):
    return side * math.sqrt(3) / 2


def decode_png(data):
    """Decodes a non-interlaced 8-bit RGB or RGBA PNG into an array of grey values."""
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
    rows, previous = [], [0] * stride
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = list(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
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
        rows.append(line)
        previous = line
    pixels = np.array(rows, dtype=np.float64).reshape(height, width, channels)
    grey = 0.299 * pixels[:, :, 0] + 0.587 * pixels[:, :, 1] + 0.114 * pixels[:, :, 2]
    return np.round(grey).astype(np.uint8)


def write_png(path, grey):
    height, width = grey.shape
    raw = b''.join(b'\x00' + bytes(row) for row in grey)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    ihdr = struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw, 9)) +
                chunk(b'IEND', b''))


def write_expected(name, centers, atoms, bonds):
    with open(os.path.join(HERE, name + '.expected'), 'w') as f:
        f.write('rings %d\n' % len(centers))
        for x, y in centers:
            f.write('center %.2f %.2f\n' % (x, y))
        f.write('atoms %d\n' % atoms)
        f.write('bonds %d\n' % bonds)


def save(name, page, centers, atoms, bonds, background=None):
    write_png(os.path.join(HERE, name + '.png'), page.grey(background))
    write_expected(name, centers, atoms, bonds)


def benzene(name, side, width):
    size = int(2 * side + 30)
    page = Page(size, size)
    center = (size / 2.0, size / 2.0)
    page.polygon(hexagon(center, side), width)
    page.circle(center, CIRCLE_SHARE * inner_radius(side), width)
    save(name, page, [center], 6, 6)


def render(smiles, width, height):
    """The RDKit drawing of a molecule in black and white, and the molecule with its drawing
    coordinates."""
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.bondLineWidth = 2
    options.includeMetadata = False
    options.useBWAtomPalette()
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    points = [drawer.GetDrawCoords(i) for i in range(mol.GetNumAtoms())]
    return drawer.GetDrawingText(), mol, [(p.x, p.y) for p in points]


def fused_pair(name, smiles, width, height, line_width):
    data, mol, points = render(smiles, width, height)
    page = Page(width, height)
    centers = []
    for ring in mol.GetRingInfo().AtomRings():
        cx = sum(points[i][0] for i in ring) / len(ring)
        cy = sum(points[i][1] for i in ring) / len(ring)
        # The inner radius of the drawn ring: the mean distance to its bonds' midpoints.
        inner = sum(math.hypot((points[a][0] + points[b][0]) / 2 - cx,
                               (points[a][1] + points[b][1]) / 2 - cy)
                    for a, b in zip(ring, ring[1:] + ring[:1])) / len(ring)
        page.circle((cx, cy), CIRCLE_SHARE * inner, line_width)
        centers.append((cx, cy))
    save(name, page, centers, mol.GetNumAtoms(), mol.GetNumBonds(), decode_png(data))


def shape_in_ring(name, side, width, draw_inner):
    size = int(2 * side + 30)
    page = Page(size, size)
    center = (size / 2.0, size / 2.0)
    page.polygon(hexagon(center, side), width)
    draw_inner(page, center, CIRCLE_SHARE * inner_radius(side))
    save(name, page, [], 6, 6)


def square(page, center, r):
    """A thin square of side 1.8 r: clear of the hexagon, whose inner radius is r / CIRCLE_SHARE,
    and too sparse to pass for a letter."""
    cx, cy = center
    s = 0.9 * r
    page.polygon([(cx - s, cy - s), (cx + s, cy - s), (cx + s, cy + s), (cx - s, cy + s)], 2)


def ellipse(page, center, r):
    """An ellipse of axes 2 r and 2 r / 1.6."""
    page.ellipse(center, r, r / 1.6, 3)


def lone_circle(name, radius, width):
    size = int(2 * radius + 30)
    page = Page(size, size)
    page.circle((size / 2.0, size / 2.0), radius, width)
    save(name, page, [], 0, 0)


def letter_beside_bonds(name, smiles, width, height):
    data, mol, _ = render(smiles, width, height)
    write_png(os.path.join(HERE, name + '.png'), decode_png(data))
    write_expected(name, [], mol.GetNumAtoms(), mol.GetNumBonds())


def main():
    benzene('benzene_35_w2', 35, 2)
    benzene('benzene_45_w3', 45, 3)
    benzene('benzene_60_w4', 60, 4)
    fused_pair('fused_pair_oh', 'OC1CCC2CCCCC2C1', 300, 200, 2)
    shape_in_ring('square_in_ring', 45, 3, square)
    shape_in_ring('ellipse_in_ring', 45, 3, ellipse)
    lone_circle('lone_circle', 20, 2)
    letter_beside_bonds('letter_o_beside_bonds', 'CC(C)=O', 200, 140)


if __name__ == '__main__':
    main()
