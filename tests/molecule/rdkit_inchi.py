"""Reads expanded molfiles with RDKit and compares each molecule's InChI with the intended one.

Used by the molfile writer's expanded round-trip test:

    /usr/bin/python3 rdkit_inchi.py LIST

LIST has one case a line: "NAME<TAB>MOLFILE<TAB>SMILES<TAB>LABEL", where SMILES is the molecule
drawn and LABEL the superatom label the file must keep ("-" for none). Prints "ok NAME" for a case
that RDKit reads (sanitised) with the InChI of SMILES and the label, otherwise a line saying what
differs. The InChI comes from Open Babel, as Debian's RDKit has none. Exits with 77 when RDKit or
Open Babel is not installed.
"""

import sys

try:
    from rdkit import Chem, RDLogger
    from openbabel import pybel
except ImportError:
    sys.exit(77)

RDLogger.DisableLog("rdApp.*")
pybel.ob.obErrorLog.SetOutputLevel(0)


def inchi_of_molblock(block):
    return pybel.readstring("mol", block).write("inchi").strip()


def main(path):
    for line in open(path, encoding="ascii"):
        name, molfile, smiles, label = line.rstrip("\n").split("\t")
        with open(molfile, encoding="ascii") as source:
            mol = Chem.MolFromMolBlock(source.read())
        if mol is None:
            print("rejected", name)
            continue
        wanted = inchi_of_molblock(Chem.MolToMolBlock(Chem.MolFromSmiles(smiles)))
        got = inchi_of_molblock(Chem.MolToMolBlock(mol))
        labels = [g.GetProp("LABEL") for g in Chem.GetMolSubstanceGroups(mol)
                  if g.GetProp("TYPE") == "SUP" and g.HasProp("LABEL")]
        if got != wanted:
            print("inchi", name, Chem.MolToSmiles(mol), got, "wanted", wanted)
        elif label != "-" and labels != [label]:
            print("label", name, labels)
        else:
            print("ok", name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
