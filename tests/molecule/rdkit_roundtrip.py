"""Reads a molfile with RDKit and prints what RDKit found in it, one record a line.

Used by the molfile writer's round-trip test:

    /usr/bin/python3 rdkit_roundtrip.py FILE.mol

prints "atoms N", then per atom "SYMBOL CHARGE ISOTOPE X Y", then "bonds M", then per bond
"BEGIN END ORDER CFG" (atoms numbered from 1, ORDER 1 to 4 with 4 aromatic, CFG the stereo flag
or 0). Exits with 77 when RDKit is not installed and with 1 when RDKit rejects the file.
"""

import sys

try:
    from rdkit import Chem
except ImportError:
    sys.exit(77)


ORDERS = {
    Chem.BondType.SINGLE: 1,
    Chem.BondType.DOUBLE: 2,
    Chem.BondType.TRIPLE: 3,
    Chem.BondType.AROMATIC: 4,
}


def main(path):
    with open(path, encoding="ascii") as source:
        text = source.read()
    # Unsanitised, so that RDKit reports what the file says rather than what chemistry implies.
    mol = Chem.MolFromMolBlock(text, sanitize=False, removeHs=False)
    if mol is None:
        print("unreadable")
        return 1
    conformer = mol.GetConformer() if mol.GetNumConformers() > 0 else None
    print("atoms", mol.GetNumAtoms())
    for atom in mol.GetAtoms():
        position = conformer.GetAtomPosition(atom.GetIdx())
        print(atom.GetSymbol(), atom.GetFormalCharge(), atom.GetIsotope(),
              "%.6f %.6f" % (position.x, position.y))
    print("bonds", mol.GetNumBonds())
    for bond in mol.GetBonds():
        cfg = bond.GetIntProp("_MolFileBondCfg") if bond.HasProp("_MolFileBondCfg") else 0
        print(bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1,
              ORDERS.get(bond.GetBondType(), -1), cfg)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
