#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets under tests/fuzz/corpus/<target>/.

    /usr/bin/python3 tests/fuzz/make_seeds.py

The seeds are committed; the build never runs this script. The drawings of the recognition
seeds are rendered with RDKit (Debian's python3-rdkit), like the examples; the PNG seeds are
the image-test fixtures of tests/data/png, the seeds of every page format those of tests/data/formats
and tests/data/pages.
"""
import os
import shutil
import struct
import zlib

from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')
PNG_FIXTURES = os.path.join(HERE, '..', 'data', 'png')


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ---- png_loader_fuzzer: every fixture layout, valid and broken -------------------------------

def png_seeds():
    for name in sorted(os.listdir(PNG_FIXTURES)):
        if name.endswith('.png'):
            shutil.copyfile(os.path.join(PNG_FIXTURES, name),
                            os.path.join(CORPUS, 'png_loader_fuzzer', name))
    write('png_loader_fuzzer', 'not_png.txt', b'this text is not a PNG image at all\n')


# ---- image_file_fuzzer: every format of the format tests, pages and documents ---------------

FORMAT_FIXTURES = os.path.join(HERE, '..', 'data', 'formats')
PAGE_FIXTURES = os.path.join(HERE, '..', 'data', 'pages')


def image_file_seeds():
    for name in sorted(os.listdir(FORMAT_FIXTURES)):
        if not name.endswith(('.py', '.expected')):
            shutil.copyfile(os.path.join(FORMAT_FIXTURES, name),
                            os.path.join(CORPUS, 'image_file_fuzzer', name))
    for name in ('two_pages.tif', 'drawing.jpg', 'huge_page.pdf', 'truncated.pdf'):
        shutil.copyfile(os.path.join(PAGE_FIXTURES, name),
                        os.path.join(CORPUS, 'image_file_fuzzer', name))
    # A PDF page small enough to render at once: an A7 page with one line drawn on it.
    content = b'2 w 20 20 m 150 200 l S'
    write('image_file_fuzzer', 'small_page.pdf', small_pdf(b'[0 0 210 298]', content))


def small_pdf(media_box, content):
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               b'<< /Type /Page /Parent 2 0 R /MediaBox ' + media_box + b' /Contents 4 0 R >>',
               b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream']
    out, offsets = b'%PDF-1.4\n', []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    out += b''.join(b'%010d 00000 n \n' % o for o in offsets)
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    return out


# ---- recognize_fuzzer: drawings as raw pages ------------------------------------------------

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """Grey values of an 8-bit, non-interlaced RGB or RGBA PNG, composited over white."""
    pos, idat, width, height, channels = 8, b'', 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6) and body[12] == 0
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xff
        rows.append(line)
        prev = line
    grey = []
    for line in rows:
        for x in range(width):
            p = line[x * channels:(x + 1) * channels]
            y = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]
            a = p[3] / 255.0 if channels == 4 else 1.0
            grey.append(int(y * a + (1 - a) * 255))
    return width, height, grey


def render(smiles, size, wedges=False):
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    if wedges:
        Chem.WedgeMolBonds(mol, mol.GetConformer())
    Chem.Kekulize(mol, clearAromaticFlags=True)
    drawer = rdMolDraw2D.MolDraw2DCairo(*size)
    drawer.drawOptions().useBWAtomPalette()
    drawer.DrawMolecule(mol)
    drawer.FinishDrawing()
    return decode_png(drawer.GetDrawingText())


def raw_page(width, height, config, pixels, packed):
    header = bytes([width - 1, height - 1, config | (0x80 if packed else 0)])
    if not packed:
        return header + bytes(pixels)
    bits = bytearray((len(pixels) + 7) // 8)
    for i, v in enumerate(pixels):
        if v < 128:
            bits[i // 8] |= 0x80 >> (i % 8)
    return header + bytes(bits)


def recognize_seeds():
    drawings = [
        ('benzene', 'c1ccccc1', (160, 140), False),
        ('phenylacetylene', 'C#Cc1ccccc1', (200, 150), False),
        ('ethanol', 'CCO', (120, 90), False),
        ('pyridine_acid', 'OC(=O)c1ccncc1', (220, 160), False),
        ('alanine_wedge', 'C[C@H](N)C(=O)O', (180, 140), True),
        ('charged', 'C[N+](C)(C)C.[Cl-]', (200, 120), False),
    ]
    for i, (name, smiles, size, wedges) in enumerate(drawings):
        width, height, grey = render(smiles, size, wedges)
        config = i % 5
        # Every drawing once as packed bits; two also as grey bytes, anti-aliasing included.
        write('recognize_fuzzer', name + '_bits', raw_page(width, height, config, grey, True))
        if i < 2:
            write('recognize_fuzzer', name + '_grey', raw_page(width, height, config, grey, False))
    write('recognize_fuzzer', 'single_pixel', bytes([0, 0, 0, 0]))
    write('recognize_fuzzer', 'column_1x200', bytes([0, 199, 1]) + bytes([0] * 120))
    write('recognize_fuzzer', 'row_256x1', bytes([255, 0, 2]) + bytes(range(256)))
    write('recognize_fuzzer', 'all_ink_bits', bytes([49, 49, 0x83]) + b'\xff' * 313)
    write('recognize_fuzzer', 'blank_header_only', bytes([99, 99, 4]))
    stripes = [0 if (x // 3) % 2 == 0 else 255 for _ in range(60) for x in range(60)]
    write('recognize_fuzzer', 'stripes_grey', raw_page(60, 60, 1, stripes, False))


# ---- scanner_fuzzer: operations followed by the scanned text --------------------------------

READ_INT, READ_INT1, READ_DOUBLE, TRY_DOUBLE, READ_UNSIGNED, READ_STRING, READ_WORD = range(7)
PACKED_SHORT, SKIP, SEEK, SEEK_CUR, READ_BYTE, SKIP_STRING, SINGLE_LINE, SKIP_SPACE = range(7, 15)
DWORD = 15


def arg(operation, value):
    """The operation with a signed argument from -8 to 7 in its high bits."""
    return operation | ((value + 8) << 4)


def scanner_seeds():
    zero_terminated = READ_STRING | 0x10
    delimited = READ_WORD | 0x10
    seeds = {
        'int_then_word': ([READ_INT, SKIP_SPACE, READ_WORD, READ_BYTE], b'12 ab'),
        'int1_then_word': ([READ_INT1, READ_WORD, READ_BYTE], b'12 ab'),
        'packed_shorts': ([PACKED_SHORT, PACKED_SHORT, PACKED_SHORT], b'\x81\x02\x05'),
        'seek_from_end': ([arg(SEEK, 6), READ_BYTE, arg(SEEK, -8), arg(SEEK, 0), READ_BYTE],
                          b'0123456789'),
        'skip_past_end': ([arg(SKIP, 7), arg(SKIP, 7), READ_BYTE, arg(SEEK_CUR, -3), READ_BYTE],
                          b'0123456789'),
        'lines_crlf': ([READ_STRING, zero_terminated, SKIP_STRING, SINGLE_LINE],
                       b'ab\r\ncd\nef\rgh'),
        'words_delimited': ([delimited, READ_BYTE, delimited, READ_WORD], b'abc;def,ghi jkl'),
        'try_double': ([TRY_DOUBLE, READ_BYTE, TRY_DOUBLE, READ_DOUBLE], b'x1 2.5 -.75e3'),
        'overflowing_numbers': ([READ_UNSIGNED, SKIP_SPACE, READ_INT, SKIP_SPACE, READ_INT1,
                                 READ_DOUBLE],
                                b'4294967296 -2147483649 99999999999 1' + b'9' * 400 + b' '),
        'signs_only': ([READ_INT, READ_INT1, READ_DOUBLE, READ_UNSIGNED], b'+-+ -. x'),
        'binary_words': ([DWORD, DWORD, READ_BYTE], b'\x01\x02\x03\x04\x05\xff'),
        'empty_buffer': ([READ_INT, TRY_DOUBLE, READ_STRING, READ_WORD, SKIP_STRING, SINGLE_LINE,
                          SKIP_SPACE, READ_BYTE, arg(SEEK, 0)], b''),
        'high_bytes': ([SKIP_SPACE, READ_WORD, READ_STRING, PACKED_SHORT], b'\x80\xff \xfe\x0a\xc3'),
    }
    for name, (operations, text) in seeds.items():
        write('scanner_fuzzer', name, bytes([len(operations)] + operations) + text)


# ---- font_file_fuzzer: descriptor files -----------------------------------------------------

def font_seeds():
    valid = (b'2\n'
             b'A -1\n0.5 -0.25 0.125 1e-3\n'
             b'O 1\n1.5 0 0.25 0\n 0.75 0 0.1 0\n'
             b'B 2\n2 1 0 -1\n 0.3 0.3 0.3 0.3\n 0.2 0.2 0.2 0.2\n'
             b'7 0\n-1 -2 -3 -4\n')
    seeds = {
        'valid.font': valid,
        'duplicate_symbol.font': b'1\nA 0\n1 2\nA 0\n3 4\n',
        'crlf.font': b'1\r\nx -1\r\n1.0 2.0\r\n',
        'symbol_outside_index.font': b'1\n\xe9 -1\n1 2\n',
        'control_symbol.font': b'1\n\x01 -1\n1 2\n',
        'header_zero.font': b'0\n',
        'header_too_large.font': b'100000\nA -1\n1 2\n',
        'truncated.font': b'3\nA 0\n1 2 3\n',
        'malformed_number.font': b'1\nA 0\n1 x2\n',
        'infinite_number.font': b'1\nA 0\n1e400 1\n',
        'too_many_holes.font': b'1\nA 99\n1 2\n',
        'no_items.font': b'4\n',
        'empty.font': b'',
    }
    for name, text in seeds.items():
        write('font_file_fuzzer', name, text)


if __name__ == '__main__':
    for target in ('image_file_fuzzer', 'png_loader_fuzzer', 'recognize_fuzzer', 'scanner_fuzzer',
                   'font_file_fuzzer'):
        shutil.rmtree(os.path.join(CORPUS, target), ignore_errors=True)
        os.makedirs(os.path.join(CORPUS, target))
    image_file_seeds()
    png_seeds()
    recognize_seeds()
    scanner_seeds()
    font_seeds()
