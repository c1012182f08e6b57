#!/usr/bin/env python3
"""Writes the drawn fixtures of the bond-graph tests.

Each <name>.png is a black-and-white drawing of a small carbon skeleton without any atom label,
so that every connected component of the page is line work. Beside it, <name>.expected lists what
the drawing shows, taken from the drawn molecule itself (independently of the library):

    atoms <number of atoms>
    bonds <number of bonds>
    single <number of single bonds>
    double <number of double bonds>
    triple <number of triple bonds>
    bond_length <mean length of the drawn bonds, in pixels>

Run with Debian's python3-rdkit: /usr/bin/python3 tests/data/bonds/make_fixtures.py
"""
import math
import os

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
# name, SMILES, page width and height
PAGES = [
    ('hexagon', 'C1CCCCC1', 120, 120),
    ('kekule_benzene', 'c1ccccc1', 80, 80),
    # Linear: the middle line of the triple bond runs on into both single bonds.
    ('triple_chain', 'CC#CC', 160, 80),
    ('zigzag_chain', 'CCCCCC', 200, 110),
]


def make_drawer(width, height):
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.bondLineWidth = 2
    options.includeMetadata = False
    options.useBWAtomPalette()
    return drawer


def write_page(name, smiles, width, height):
    mol = Chem.MolFromSmiles(smiles)
    # Alternating single and double lines instead of an aromatic drawing.
    Chem.Kekulize(mol, clearAromaticFlags=True)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    drawer = make_drawer(width, height)
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    with open(os.path.join(HERE, name + '.png'), 'wb') as f:
        f.write(drawer.GetDrawingText())

    lengths = []
    for bond in mol.GetBonds():
        a = drawer.GetDrawCoords(bond.GetBeginAtomIdx())
        b = drawer.GetDrawCoords(bond.GetEndAtomIdx())
        lengths.append(math.hypot(a.x - b.x, a.y - b.y))

    kinds = [bond.GetBondType() for bond in mol.GetBonds()]
    with open(os.path.join(HERE, name + '.expected'), 'w') as f:
        f.write('atoms %d\n' % mol.GetNumAtoms())
        f.write('bonds %d\n' % mol.GetNumBonds())
        f.write('single %d\n' % kinds.count(Chem.BondType.SINGLE))
        f.write('double %d\n' % kinds.count(Chem.BondType.DOUBLE))
        f.write('triple %d\n' % kinds.count(Chem.BondType.TRIPLE))
        f.write('bond_length %.1f\n' % (sum(lengths) / len(lengths)))


def main():
    for page in PAGES:
        write_page(*page)


if __name__ == '__main__':
    main()
