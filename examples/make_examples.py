#!/usr/bin/env python3
"""Renders the example drawings of examples/ with RDKit (Debian's python3-rdkit).

    /usr/bin/python3 examples/make_examples.py

Each drawing is written as an 8-bit RGB PNG, black ink on white, with the SMILES it shows in
examples/<name>.smi. The drawings are committed; the build never runs this script.
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))

EXAMPLES = {
    # A benzene ring with a side chain: single, double and triple bonds, no labels.
    'phenylacetylene': 'C#Cc1ccccc1',
}


def render(name, smiles, size=(320, 240)):
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    drawer = rdMolDraw2D.MolDraw2DCairo(*size)
    options = drawer.drawOptions()
    options.useBWAtomPalette()
    options.bondLineWidth = 2
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    path = os.path.join(HERE, name + '.png')
    with open(path, 'wb') as f:
        f.write(drawer.GetDrawingText())
    with open(os.path.join(HERE, name + '.smi'), 'w') as f:
        f.write(smiles + '\t' + name + '\n')


if __name__ == '__main__':
    for name, smiles in EXAMPLES.items():
        render(name, smiles)
    sys.exit(0)
