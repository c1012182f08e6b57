#!/usr/bin/env python3
"""Writes the drawn fixtures of the wedge-bond tests.

Each <name>.png is a black-and-white drawing of 3-methylhexane, all carbon and without labels,
whose stereo centre is drawn through one wedge bond to the methyl group: hashed or filled, turned
so that the wedge points down to the right or up to the left. Beside it, <name>.expected tells
what the drawing shows, taken from the drawn molecule itself (independently of the library):

    kind down|up               (hashed wedge, filled wedge)
    center <x> <y>             (the stereo centre, at the narrow end of the wedge, in pixels)
    wide <x> <y>               (the methyl carbon at the wide end)
    bond_length <mean length of the drawn bonds, in pixels>

The drawing code spaces hash strokes about 3 pixels apart at every size, denser than the stroke
search is made for; the hashed pages, and one filled page, are therefore enlarged twice (each
pixel becomes 2 x 2), as a scan at twice the resolution would show them: strokes 6 pixels apart.
The filled wedges at both sizes come out of the line tracing running one way and the other.

Run with Debian's python3-rdkit: /usr/bin/python3 tests/data/wedges/make_fixtures.py
"""
import math
import os
import struct
import zlib

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 300, 240
HASHED = 'CC[C@H](C)CCC'
FILLED = 'CC[C@@H](C)CCC'
# name, SMILES, direction of the wedge on the page in degrees (y downwards), enlargement
PAGES = [
    ('hashed_down_right', HASHED, 30, 2),
    ('hashed_up_left', HASHED, 210, 2),
    ('filled_down_right', FILLED, 30, 1),
    ('filled_up_left', FILLED, 210, 1),
    ('filled_down_right_large', FILLED, 30, 2),
]


def wedge_bond(mol):
    prepared = rdMolDraw2D.PrepareMolForDrawing(mol)
    bonds = [b for b in prepared.GetBonds() if b.GetBondDir() != Chem.BondDir.NONE]
    assert len(bonds) == 1, 'one wedge expected'
    return bonds[0]


def turn(mol, degrees):
    """Rotates the depiction so that the wedge points in the given page direction."""
    conf = mol.GetConformer()
    bond = wedge_bond(mol)
    a = conf.GetAtomPosition(bond.GetBeginAtomIdx())
    b = conf.GetAtomPosition(bond.GetEndAtomIdx())
    # Depiction y runs upwards, page y downwards.
    rotation = math.radians(-degrees) - math.atan2(b.y - a.y, b.x - a.x)
    c, s = math.cos(rotation), math.sin(rotation)
    for i in range(mol.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        conf.SetAtomPosition(i, (c * p.x - s * p.y, s * p.x + c * p.y, 0))


def decode_png(data):
    """Decodes a non-interlaced 8-bit RGB or RGBA PNG into rows of grey bytes (the darkest
    channel)."""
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
        rows.append(bytes(min(line[x * channels:x * channels + 3]) for x in range(width)))
        previous = line
    return rows


def encode_grey_png(rows):
    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xffffffff
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', crc)

    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 0, 0, 0, 0)
    raw = b''.join(b'\x00' + row for row in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def enlarge(rows, factor):
    wide = [bytes(v for v in row for _ in range(factor)) for row in rows]
    return [row for row in wide for _ in range(factor)]


def write_page(name, smiles, degrees, factor):
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    turn(mol, degrees)
    drawer = rdMolDraw2D.MolDraw2DCairo(WIDTH, HEIGHT)
    options = drawer.drawOptions()
    options.bondLineWidth = 2
    options.includeMetadata = False
    options.useBWAtomPalette()
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    rows = enlarge(decode_png(drawer.GetDrawingText()), factor)
    with open(os.path.join(HERE, name + '.png'), 'wb') as f:
        f.write(encode_grey_png(rows))

    bond = wedge_bond(mol)
    kind = 'down' if bond.GetBondDir() == Chem.BondDir.BEGINDASH else 'up'
    # A drawing pixel x covers the enlarged pixels factor * x ... factor * x + factor - 1.
    def page_point(atom):
        p = drawer.GetDrawCoords(atom)
        return factor * p.x, factor * p.y

    center = page_point(bond.GetBeginAtomIdx())
    wide = page_point(bond.GetEndAtomIdx())
    lengths = []
    for b in mol.GetBonds():
        p = page_point(b.GetBeginAtomIdx())
        q = page_point(b.GetEndAtomIdx())
        lengths.append(math.hypot(p[0] - q[0], p[1] - q[1]))
    with open(os.path.join(HERE, name + '.expected'), 'w') as f:
        f.write('kind %s\n' % kind)
        f.write('center %.1f %.1f\n' % center)
        f.write('wide %.1f %.1f\n' % wide)
        f.write('bond_length %.1f\n' % (sum(lengths) / len(lengths)))


def main():
    for page in PAGES:
        write_page(*page)


if __name__ == '__main__':
    main()
