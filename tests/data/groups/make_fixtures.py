#!/usr/bin/env python3
"""Writes the drawn fixtures of the expanded-group tests: molecules drawn by RDKit with condensed
labels (CO2H, HO2C, OMe, MeO ...), in 8-bit grey, and beside each <name>.png a <name>.expected:

    smiles <SMILES of the molecule drawn>
    label <the condensed label as drawn>

Run with Debian's python3-rdkit: /usr/bin/python3 tests/data/groups/make_fixtures.py
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import rdAbbreviations, rdDepictor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'recognition'))
from make_fixtures import grey_png, render, rotate  # noqa: E402

# Groups that RDKit's default abbreviations lack, in its own definition format.
EXTRA = rdAbbreviations.ParseAbbreviations(
    'NHBoc *NC(=O)OC(C)(C)C NHBoc BocHN\n'
    'Ph *c1ccccc1 Ph Ph\n'
    'Th *c1cccs1 Th Th\n')

# name, SMILES, label, page size, degrees to turn the drawing (180 puts the label on the other
# side, where RDKit writes it mirrored).
PAGES = [
    ('co2h', 'OC(=O)c1ccc(C)cc1', 'CO2H', (300, 220), 0),
    ('ho2c', 'OC(=O)c1ccc(C)cc1', 'CO2H', (300, 220), 180),
    ('ome', 'COc1ccc(C)cc1', 'OMe', (300, 220), 180),
    ('meo', 'COc1ccc(C)cc1', 'OMe', (300, 220), 0),
    ('no2', 'O=[N+]([O-])c1ccc(C)cc1', 'NO2', (300, 220), 0),
    ('o2n', 'O=[N+]([O-])c1ccc(C)cc1', 'NO2', (300, 220), 180),
    ('cf3', 'FC(F)(F)c1ccc(C)cc1', 'CF3', (300, 220), 0),
    ('nhboc', 'CC(C)(C)OC(=O)Nc1ccc(C)cc1', 'NHBoc', (320, 220), 180),
    ('ph', 'CC1CCC(CC1)c1ccccc1', 'Ph', (300, 220), 0),
    ('tbu', 'CC(C)(C)c1ccc(C)cc1', 'tBu', (300, 220), 0),
    # 2-Thienyl, a group the built-in dictionary leaves to the host.
    ('th', 'Cc1ccc(-c2cccs2)cc1', 'Th', (300, 220), 0),
]


def write_page(name, smiles, label, size, degrees):
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    if degrees:
        rotate(mol, degrees)
    wanted = [a for a in list(rdAbbreviations.GetDefaultAbbreviations()) + list(EXTRA)
              if a.label == label]
    condensed = rdAbbreviations.CondenseMolAbbreviations(mol, wanted[:1], maxCoverage=1.0)
    Chem.Kekulize(condensed, clearAromaticFlags=True)
    drawn = None
    for atom in condensed.GetAtoms():
        if atom.HasProp('_displayLabel'):
            x = condensed.GetConformer().GetAtomPosition(atom.GetIdx()).x
            west = all(condensed.GetConformer().GetAtomPosition(n.GetIdx()).x > x
                       for n in atom.GetNeighbors())
            drawn = atom.GetProp('_displayLabelW' if west else '_displayLabel')
    assert drawn, name
    width, height, rows = render(condensed, *size)
    grey_png(os.path.join(HERE, name + '.png'), width, height, rows)
    text = drawn.replace('<sub>', '').replace('</sub>', '')
    with open(os.path.join(HERE, name + '.expected'), 'w') as f:
        f.write('smiles %s\nlabel %s\n' % (Chem.MolToSmiles(mol), text))


if __name__ == '__main__':
    for page in PAGES:
        write_page(*page)
