#!/usr/bin/env python3
"""Builds test pages like those of patents and papers, with the truth about them.

    /usr/bin/python3 bench/pages/make_pages.py OUT_DIR [--pages N] [--seed S]

Each page holds several structure drawings (RDKit, Debian's python3-rdkit) among text set in
DejaVu Sans with Pillow's FreeType renderer (Debian's python3-pil and fonts-dejavu-core):
captions and compound numbers under the drawings, paragraphs, a table with grid lines and a
reaction arrow with its conditions. Bond lengths and type sizes vary from page to page.
OUT_DIR/page_NNN.png is the page (8-bit grey; --format jpg or tif for a JPEG or a bilevel fax
TIFF) and OUT_DIR/page_NNN.json its truth: the page size, every structure's SMILES and box (x,
y, width, height of its ink on the page) and the boxes of the text, table and arrow, which hold
no structure. bench/pages/score_pages.py reads a page set with the library and scores it.

The module's compose_page() is also what tests/data/pages/make_fixtures.py builds the test
pages with.
"""
import argparse
import io
import json
import os
import random

from PIL import Image, ImageDraw, ImageFont
from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'

# Drawings that the single-drawing road reads; the page road should read them as well.
MOLECULES = [
    'Oc1ccccc1', 'Clc1ccccc1', 'CC(=O)Nc1ccc(O)cc1', 'OC(=O)c1ccncc1', 'COc1ccccc1',
    'CC(=O)c1ccccc1', 'Nc1ccccc1', 'OC(=O)c1ccccc1', 'Cc1ccc(Cl)cc1', 'c1ccc2ccccc2c1',
    'OC1CCCCC1', 'O=Cc1ccccc1', 'CC(C)Cc1ccc(cc1)C(C)C(=O)O', 'c1ccncc1', 'Brc1ccc(O)cc1',
    'CCOC(=O)c1ccccc1', 'NC(=O)c1ccccc1', 'Cc1ccccc1C', 'OCc1ccccc1', 'FC(F)(F)c1ccccc1',
]

WORDS = ('the compound was stirred at room temperature for two hours then filtered washed with '
         'water and dried under reduced pressure to give a white solid which was used without '
         'further purification in the next step yield of the title compound was measured by '
         'NMR and mass spectrometry according to the general procedure described above').split()


def font(size):
    return ImageFont.truetype(FONT, size)


def draw_molecule(smiles, bond_px):
    """The drawing of `smiles` with bonds about `bond_px` long, cropped to its ink."""
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    conf = mol.GetConformer()
    xs = [conf.GetAtomPosition(i).x for i in range(mol.GetNumAtoms())]
    ys = [conf.GetAtomPosition(i).y for i in range(mol.GetNumAtoms())]
    scale = bond_px / 1.5
    width = int((max(xs) - min(xs)) * scale + 3 * bond_px)
    height = int((max(ys) - min(ys)) * scale + 3 * bond_px)
    drawer = rdMolDraw2D.MolDraw2DCairo(width, height)
    options = drawer.drawOptions()
    options.useBWAtomPalette()
    options.bondLineWidth = 2
    options.includeMetadata = False
    options.fixedBondLength = bond_px
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    image = Image.open(io.BytesIO(drawer.GetDrawingText())).convert('L')
    box = image.point(lambda v: 255 if v < 250 else 0).getbbox()
    return image.crop(box)


def ink_box(image, origin):
    box = image.point(lambda v: 255 if v < 200 else 0).getbbox()
    if box is None:
        return None
    return [origin[0] + box[0], origin[1] + box[1], box[2] - box[0], box[3] - box[1]]


class Page:
    def __init__(self, width, height):
        self.image = Image.new('L', (width, height), 255)
        self.draw = ImageDraw.Draw(self.image)
        self.structures = []
        self.others = []

    def text(self, xy, text, size, kind):
        layer = Image.new('L', self.image.size, 255)
        ImageDraw.Draw(layer).text(xy, text, font=font(size), fill=0)
        box = ink_box(layer, (0, 0))
        self.image.paste(0, mask=layer.point(lambda v: 255 - v))
        if box:
            self.others.append({'kind': kind, 'text': text, 'box': box})
        return box

    def molecule(self, xy, smiles, bond_px):
        drawing = draw_molecule(smiles, bond_px)
        mask = drawing.point(lambda v: 255 - v)
        self.image.paste(drawing, xy, mask=mask)
        box = ink_box(drawing, xy)
        self.structures.append({'smiles': Chem.MolToSmiles(Chem.MolFromSmiles(smiles)),
                                'box': box})
        return box, drawing.size

    def paragraph(self, x, y, width, lines, size, rng):
        line_height = int(size * 1.5)
        for i in range(lines):
            words, text = [], ''
            while True:
                word = rng.choice(WORDS)
                trial = (text + ' ' + word).strip()
                if self.draw.textlength(trial, font=font(size)) > width:
                    break
                text = trial
            self.text((x, y + i * line_height), text, size, 'paragraph')
        return y + lines * line_height

    def table(self, x, y, columns, rows, cell_w, cell_h, size, rng):
        for r in range(rows + 1):
            self.draw.line([(x, y + r * cell_h), (x + columns * cell_w, y + r * cell_h)], fill=0, width=2)
        for c in range(columns + 1):
            self.draw.line([(x + c * cell_w, y), (x + c * cell_w, y + rows * cell_h)], fill=0, width=2)
        for r in range(rows):
            for c in range(columns):
                value = 'Ex. %d' % (r + 1) if c == 0 else '%d.%d' % (rng.randint(1, 99), rng.randint(0, 9))
                self.draw.text((x + c * cell_w + 8, y + r * cell_h + (cell_h - size) // 2 - 2), value,
                               font=font(size), fill=0)
        self.others.append({'kind': 'table', 'box': [x, y, columns * cell_w + 2, rows * cell_h + 2]})
        return y + rows * cell_h

    def arrow(self, x0, x1, y, label, size):
        self.draw.line([(x0, y), (x1 - 12, y)], fill=0, width=3)
        self.draw.polygon([(x1, y), (x1 - 16, y - 7), (x1 - 16, y + 7)], fill=0)
        self.others.append({'kind': 'arrow', 'box': [x0, y - 7, x1 - x0 + 1, 15]})
        if label:
            width = self.draw.textlength(label, font=font(size))
            self.text((int((x0 + x1 - width) / 2), y - size - 14), label, size, 'conditions')

    def truth(self):
        return {'width': self.image.size[0], 'height': self.image.size[1],
                'structures': self.structures, 'others': self.others}


def compose_page(rng, width=1240, height=1754, text_size=20, bond_px=42, layout=None,
                 molecules=None):
    """A page of rows: drawings with compound numbers, a paragraph, a reaction, a table.
    `layout` lists the rows ('drawings', 'paragraph', 'reaction', 'table', or ('drawings', N)
    for exactly N drawings); by default a random one. `molecules`, when given, is an iterator
    of the SMILES to draw, in order."""
    page = Page(width, height)
    pick = (lambda: next(molecules)) if molecules is not None else (lambda: rng.choice(MOLECULES))
    margin = 70
    y = margin
    if layout is None:
        layout = ['paragraph', 'drawings', 'paragraph', 'reaction', 'table', 'drawings']
        rng.shuffle(layout)
    number = 1
    for row in layout:
        if y > height - 2 * margin:
            break
        count = None
        if isinstance(row, tuple):
            row, count = row
        if row == 'paragraph':
            y = page.paragraph(margin, y, width - 2 * margin, rng.randint(3, 6), text_size, rng) + 40
        elif row == 'table':
            y = page.table(margin, y, 4, rng.randint(2, 4), 180, int(text_size * 2), text_size - 2, rng) + 50
        elif row in ('drawings', 'reaction'):
            if count is None:
                count = 2 if row == 'reaction' else rng.randint(2, 3)
            slot = (width - 2 * margin) // count
            tallest = 0
            placed = []
            for i in range(count):
                smiles = pick()
                drawing = draw_molecule(smiles, bond_px)
                dw, dh = drawing.size
                if dw > slot - 40 or y + dh > height - margin - 60:
                    continue
                x = margin + i * slot + (slot - dw) // 2
                box, _ = page.molecule((x, y), smiles, bond_px)
                placed.append(box)
                tallest = max(tallest, dh)
            for box in placed:
                # The compound number, centred under its drawing, a bond length or so below.
                label = '(%d)' % number if rng.random() < 0.5 else '%d%s' % (number, rng.choice(['', 'a', 'b']))
                number += 1
                lw = page.draw.textlength(label, font=font(text_size))
                page.text((int(box[0] + box[2] / 2 - lw / 2), y + tallest + int(bond_px * 0.9)), label,
                          text_size, 'compound number')
            if row == 'reaction' and len(placed) == 2:
                left, right = placed
                mid = y + tallest // 2
                page.arrow(left[0] + left[2] + 30, right[0] - 30, mid, rng.choice(['NaOH, EtOH', 'H2, Pd/C', 'reflux, 2 h']),
                           text_size - 4)
            y += tallest + int(bond_px * 0.9) + text_size
            if row == 'reaction':
                # The scheme's caption, a line of text under its compound numbers.
                caption = 'Scheme %d. Preparation of compound %d from %d under the conditions shown.' % (
                    rng.randint(1, 9), number - 1, number - 2)
                page.text((margin, y + 16), caption, text_size, 'caption')
                y += text_size + 16
            y += 50
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('out')
    parser.add_argument('--pages', type=int, default=20)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--format', choices=('png', 'jpg', 'tif'), default='png',
                        help='png: grey, lossless; jpg: quality 75, like a scan; tif: bilevel, '
                        'CCITT group 4, like a patent page')
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    for n in range(args.pages):
        # Drawings and text at the sizes of different documents.
        page = compose_page(rng, text_size=rng.randint(16, 24), bond_px=rng.randint(34, 54))
        stem = os.path.join(args.out, 'page_%03d' % (n + 1))
        if args.format == 'png':
            page.image.save(stem + '.png')
        elif args.format == 'jpg':
            page.image.save(stem + '.jpg', quality=75)
        else:
            page.image.point(lambda v: 0 if v < 160 else 255).convert('1').save(
                stem + '.tif', compression='group4')
        with open(stem + '.json', 'w') as f:
            json.dump(page.truth(), f, indent=1)


if __name__ == '__main__':
    main()
