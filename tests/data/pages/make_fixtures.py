#!/usr/bin/env python3
"""Writes the whole-page fixtures of the page tests (tests/api/page_api_test.cpp and
tests/tools/pages_test.cpp), composed by bench/pages/make_pages.py.

    /usr/bin/python3 tests/data/pages/make_fixtures.py

Needs Debian's python3-rdkit, python3-pil and fonts-dejavu-core. Writes:

- three_drawings.png: a paragraph over three drawings with their compound numbers;
- two_pages.tif: two bilevel pages in CCITT group 4, two drawings and a reaction arrow on the
  first, one drawing and a table on the second; two_pages.pdf: the same pages in a PDF, at
  150 dots per inch;
- drawing.png and drawing.jpg: one drawing, losslessly and as a JPEG of quality 85;
- truncated.pdf: the first half of two_pages.pdf; huge_page.pdf: a PDF whose one page is
  100000 points square, far beyond any page that may be rendered.

Beside each, <name>.truth lists, one line each, every structure ("structure PAGE X Y W H
ATOMS BONDS SMILES": its page from 1, its ink box, its heavy atoms and bonds) and every region
that holds none ("text PAGE X Y W H" for paragraphs, captions and compound numbers, "table"
and "arrow" alike).
"""
import os
import random
import sys

from PIL import Image
from rdkit import Chem

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'bench', 'pages'))
import make_pages  # noqa: E402


def truth_lines(page_number, truth):
    lines = []
    for s in truth['structures']:
        mol = Chem.MolFromSmiles(s['smiles'])
        lines.append('structure %d %d %d %d %d %d %d %s' % (
            page_number, *s['box'], mol.GetNumAtoms(), mol.GetNumBonds(), s['smiles']))
    for o in truth['others']:
        kind = o['kind'] if o['kind'] in ('table', 'arrow') else 'text'
        lines.append('%s %d %d %d %d %d' % (kind, page_number, *o['box']))
    return lines


def write_truth(name, lines):
    with open(os.path.join(HERE, name + '.truth'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    rng = random.Random(7)
    page = make_pages.compose_page(
        rng, width=1240, height=720, layout=['paragraph', ('drawings', 3)],
        molecules=iter(['CC(=O)Nc1ccc(O)cc1', 'Clc1ccccc1', 'OC(=O)c1ccncc1']))
    page.image.save(os.path.join(HERE, 'three_drawings.png'), optimize=True)
    write_truth('three_drawings', truth_lines(1, page.truth()))

    first = make_pages.compose_page(rng, width=1000, height=560, layout=['reaction'],
                                    molecules=iter(['Oc1ccccc1', 'COc1ccccc1']))
    second = make_pages.compose_page(rng, width=1000, height=560, layout=[('drawings', 1), 'table'],
                                     molecules=iter(['Brc1ccc(O)cc1']))
    bilevel = [p.image.point(lambda v: 0 if v < 160 else 255).convert('1') for p in (first, second)]
    bilevel[0].save(os.path.join(HERE, 'two_pages.tif'), save_all=True, append_images=bilevel[1:],
                    compression='group4')
    first.image.save(os.path.join(HERE, 'two_pages.pdf'), save_all=True,
                     append_images=[second.image], resolution=150.0)
    write_truth('two_pages', truth_lines(1, first.truth()) + truth_lines(2, second.truth()))

    single = make_pages.compose_page(rng, width=600, height=330, layout=[('drawings', 1)],
                                     molecules=iter(['CC(=O)Nc1ccc(O)cc1']))
    single.image.save(os.path.join(HERE, 'drawing.png'), optimize=True)
    single.image.save(os.path.join(HERE, 'drawing.jpg'), quality=85)
    write_truth('drawing', truth_lines(1, single.truth()))

    with open(os.path.join(HERE, 'two_pages.pdf'), 'rb') as f:
        pdf = f.read()
    with open(os.path.join(HERE, 'truncated.pdf'), 'wb') as f:
        f.write(pdf[:len(pdf) // 2])
    with open(os.path.join(HERE, 'huge_page.pdf'), 'wb') as f:
        f.write(minimal_pdf('[0 0 100000 100000]'))


def minimal_pdf(media_box):
    """A one-page PDF with an empty page of the given media box, with a correct cross-reference
    table."""
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               b'<< /Type /Page /Parent 2 0 R /MediaBox ' + media_box.encode() + b' >>']
    out = b'%PDF-1.4\n'
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    out += b''.join(b'%010d 00000 n \n' % o for o in offsets)
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    return out


if __name__ == '__main__':
    main()
