#!/usr/bin/env python3
"""Writes the drawn fixtures of the whole-recognition tests.

Each <name>.png is an RDKit drawing (black on white, 8-bit grey). Beside it, <name>.expected
lists what the drawing shows, taken from the drawn molecule itself (independently of the
library), as the molfile writer prints it:

    atoms <symbol> ...        every atom of the drawing, sorted; a condensed group is its text
    bonds <number of bonds>
    charge <symbol> <charge>  one line per charged atom
    mass <symbol> <mass>      one line per atom with an isotope
    wedges <up> <down>        the number of filled and of hashed wedge bonds
    aromatic <number>         bonds drawn as an aromatic ring with an inner circle

Run with Debian's python3-rdkit: /usr/bin/python3 tests/data/recognition/make_fixtures.py
"""
import math
import os
import struct
import zlib

from rdkit import Chem
from rdkit.Chem import rdAbbreviations, rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D
from rdkit.Geometry import Point2D, Point3D

HERE = os.path.dirname(os.path.abspath(__file__))

# name, SMILES, condensed groups (labels RDKit writes for them), page size, and extras:
# 'rotate' turns the drawing by that many degrees; 'under' writes the hydrogens of the N below
# it, as a second line of its label.
PAGES = [
    ('phenol', 'Oc1ccccc1', [], (260, 220), {}),
    ('chlorobenzene', 'Clc1ccccc1', [], (260, 220), {}),
    ('phenylalanine', 'NC(Cc1ccccc1)C(=O)O', ['CO2H'], (340, 260), {'rotate': 180}),
    ('tetramethylammonium', 'C[N+](C)(C)C', [], (220, 220), {}),
    ('deuterio_chlorophenol', '[2H]Oc1ccc(Cl)cc1', [], (320, 240), {}),
    ('pyrrole_two_lines', 'c1cc[nH]c1', [], (240, 260), {'rotate': 90, 'under': 'H'}),
    # Small drawings whose letters nearly touch their bonds: one pass with configuration 0
    # misreads them, other settings or a larger scale read them right.
    ('isonicotinic_acid_small', 'OC(=O)c1ccncc1', [], (200, 160), {}),
    ('bromochlorobenzene_small', 'Clc1ccc(Br)cc1', [], (200, 160), {}),
]


def grey_png(path, width, height, rows):
    """An 8-bit grey PNG, written with zlib alone."""
    raw = b''.join(b'\x00' + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    header = struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def render(mol, width, height, under=None):
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.bondLineWidth = 2
    options.includeMetadata = False
    options.useBWAtomPalette()
    if under:
        options.padding = 0.2
        nitrogen = next(a for a in mol.GetAtoms() if a.GetSymbol() == 'N')
        nitrogen.SetProp('atomLabel', 'N')
    drawer.DrawMolecule(mol)
    if under:
        p = mol.GetConformer().GetAtomPosition(nitrogen.GetIdx())
        drawer.DrawString(under, Point2D(p.x, p.y - 0.5), rawCoords=False)
    drawer.FinishDrawing()
    png = drawer.GetDrawingText()
    # Back to grey through RDKit's own reader would need PIL; decode the RGBA PNG here instead.
    return decode_rgb(png)


def decode_rgb(png):
    """Decodes the 8-bit RGB or RGBA PNG that Cairo writes into grey rows."""
    pos, idat, width, height, channels = 8, b'', 0, 0, 0
    while pos < len(png):
        length, kind = struct.unpack('>I4s', png[pos:pos + 8])
        data = png[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', data[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += data
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        grey = []
        for x in range(width):
            r, g, b = line[x * channels:x * channels + 3]
            a = line[x * channels + 3] if channels == 4 else 255
            value = (299 * r + 587 * g + 114 * b) // 1000
            grey.append((value * a + 255 * (255 - a)) // 255)
        rows.append(grey)
    return width, height, rows


def describe(mol, groups):
    """The expectation lines, from the molecule as drawn."""
    symbols, charges, masses = [], [], []
    for atom in mol.GetAtoms():
        label = None
        if atom.HasProp('_displayLabel'):
            # RDKit writes the mirrored text when the group's bond comes from the right.
            x = mol.GetConformer().GetAtomPosition(atom.GetIdx()).x
            west = all(mol.GetConformer().GetAtomPosition(n.GetIdx()).x > x
                       for n in atom.GetNeighbors())
            label = atom.GetProp('_displayLabelW' if west else '_displayLabel')
        if label:
            # A condensed group: the writer prints the text as read.
            text = label.replace('<sub>', '').replace('</sub>', '')
            symbols.append(text)
            continue
        symbols.append(atom.GetSymbol())
        if atom.GetFormalCharge():
            charges.append('charge %s %d' % (atom.GetSymbol(), atom.GetFormalCharge()))
        if atom.GetIsotope():
            masses.append('mass %s %d' % (atom.GetSymbol(), atom.GetIsotope()))
    lines = ['atoms ' + ' '.join(sorted(symbols)), 'bonds %d' % mol.GetNumBonds()]
    lines += sorted(charges) + sorted(masses)
    up = sum(1 for b in mol.GetBonds() if b.GetBondDir() == Chem.BondDir.BEGINWEDGE)
    down = sum(1 for b in mol.GetBonds() if b.GetBondDir() == Chem.BondDir.BEGINDASH)
    lines.append('wedges %d %d' % (up, down))
    return '\n'.join(lines) + '\n'


def rotate(mol, degrees):
    conf, a = mol.GetConformer(), math.radians(degrees)
    for i in range(mol.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        conf.SetAtomPosition(i, Point3D(p.x * math.cos(a) - p.y * math.sin(a),
                                        p.x * math.sin(a) + p.y * math.cos(a), 0))


def write_page(name, smiles, groups, size, extras):
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    if 'rotate' in extras:
        rotate(mol, extras['rotate'])
    if groups:
        wanted = [a for a in rdAbbreviations.GetDefaultAbbreviations() if a.label in groups]
        mol = rdAbbreviations.CondenseMolAbbreviations(mol, wanted, maxCoverage=1.0)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    width, height, rows = render(mol, *size, under=extras.get('under'))
    grey_png(os.path.join(HERE, name + '.png'), width, height, rows)
    with open(os.path.join(HERE, name + '.expected'), 'w') as f:
        f.write(describe(mol, groups))


if __name__ == '__main__':
    for page in PAGES:
        write_page(*page)
