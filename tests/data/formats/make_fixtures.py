#!/usr/bin/env python3
"""Writes the fixtures of the image-format tests (tests/image/image_file_test.cpp).

    /usr/bin/python3 tests/data/formats/make_fixtures.py

Needs Debian's python3-pil (Pillow, which writes JPEG and TIFF through libjpeg and libtiff).
Two small pictures are written in every layout: `ramp` (8 x 4 grey levels) and `bits` (16 x 5
black and white). Beside them, <name>.expected holds their grey values as the tests expect
them ("w h" and then the rows). Lossless layouts must load to exactly these values, JPEG
nearly. The layouts Pillow cannot write (tiles, a bottom-up page, CMYK) are written by hand
below, as are the broken files, each damaged in one named way.
"""
import io
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
RAMP_W, RAMP_H = 8, 4
BITS_W, BITS_H = 16, 5


def ramp_value(x, y):
    return (x * 37 + y * 11) % 256


def bits_value(x, y):
    # Ink (0) on a pattern that differs in every row and column.
    return 0 if (x * 3 + y * 5) % 7 < 3 else 255


def path(name):
    return os.path.join(HERE, name)


def write(name, data):
    with open(path(name), 'wb') as f:
        f.write(data)


def expected(name, width, height, value):
    rows = [' '.join(str(value(x, y)) for x in range(width)) for y in range(height)]
    with open(path(name + '.expected'), 'w') as f:
        f.write('%d %d\n%s\n' % (width, height, '\n'.join(rows)))


def grey(width, height, value):
    image = Image.new('L', (width, height))
    image.putdata([value(x, y) for y in range(height) for x in range(width)])
    return image


# ---- TIFF files written by hand: one directory, uncompressed ----------------------------------

def tiff(width, height, tags, data, order='<'):
    """A little-endian TIFF with one directory; `tags` maps tag to (type, values); the pixel
    data follows the header and its offset fills tag 273 or 324 (strip or tile offsets)."""
    sizes = {3: 2, 4: 4}
    header = (b'II' if order == '<' else b'MM') + struct.pack(order + 'HI', 42, 8)
    entries = dict(tags)
    count = len(entries)
    ifd_size = 2 + 12 * count + 4
    extra = b''
    data_offset = 8 + ifd_size
    # Arrays longer than four bytes go after the directory, then the pixels.
    layout = {}
    for tag in sorted(entries):
        kind, values = entries[tag]
        if tag in (273, 324):
            continue
        if len(values) * sizes[kind] > 4:
            layout[tag] = data_offset + len(extra)
            extra += struct.pack(order + ('H' if kind == 3 else 'I') * len(values), *values)
    pixels_offset = data_offset + len(extra)
    body = struct.pack(order + 'H', count)
    for tag in sorted(entries):
        kind, values = entries[tag]
        if tag in (273, 324):
            values = [pixels_offset + v for v in values]
            entries[tag] = (kind, values)
        if tag in layout:
            body += struct.pack(order + 'HHII', tag, kind, len(values), layout[tag])
        else:
            packed = struct.pack(order + ('H' if kind == 3 else 'I') * len(values), *values)
            body += struct.pack(order + 'HHI', tag, kind, len(values)) + packed.ljust(4, b'\0')
    body += struct.pack(order + 'I', 0)
    return header + body + extra + data


def strip_tags(width, height, spp, photometric, nbytes, extra=None):
    tags = {256: (4, [width]), 257: (4, [height]), 258: (3, [8] * spp), 259: (3, [1]),
            262: (3, [photometric]), 273: (4, [0]), 277: (3, [spp]), 278: (4, [height]),
            279: (4, [nbytes])}
    tags.update(extra or {})
    return tags


def hand_written_tiffs():
    # 16 x 16 tiles (the smallest the format allows) over the 8 x 4 ramp: one padded tile.
    tile = bytes(ramp_value(x, y) if x < RAMP_W and y < RAMP_H else 0
                 for y in range(16) for x in range(16))
    tags = {256: (4, [RAMP_W]), 257: (4, [RAMP_H]), 258: (3, [8]), 259: (3, [1]),
            262: (3, [1]), 277: (3, [1]), 322: (4, [16]), 323: (4, [16]), 324: (4, [0]),
            325: (4, [len(tile)])}
    write('ramp_tiled.tif', tiff(RAMP_W, RAMP_H, tags, tile))
    # Rows stored bottom first (orientation 4, bottom-left), big-endian.
    rows = bytes(ramp_value(x, y) for y in reversed(range(RAMP_H)) for x in range(RAMP_W))
    write('ramp_bottom_up.tif',
          tiff(RAMP_W, RAMP_H, strip_tags(RAMP_W, RAMP_H, 1, 1, len(rows), {274: (3, [4])}),
               rows, order='>'))
    # CMYK separations: black ink only, so the grey is the complement of K.
    cmyk = bytes(v for y in range(RAMP_H) for x in range(RAMP_W)
                 for v in (0, 0, 0, 255 - ramp_value(x, y)))
    write('ramp_cmyk.tif', tiff(RAMP_W, RAMP_H, strip_tags(RAMP_W, RAMP_H, 4, 5, len(cmyk)),
                                cmyk))
    # Broken: a header claiming 200000 x 200000 pixels over a strip of 16 bytes.
    write('absurd_size.tif', tiff(200000, 200000,
                                  strip_tags(200000, 200000, 1, 1, 16), bytes(16)))
    # Broken: a bitmap claiming 2684554560 x 4294767296 pixels, a count beyond 64 bits signed,
    # in one strip whose size the reader works out.
    huge = strip_tags(0xA0030D40, 0xFFFCF2C0, 1, 1, 16, {258: (3, [1])})
    for tag in (278, 279):
        del huge[tag]
    write('overflowing_size.tif', tiff(0xA0030D40, 0xFFFCF2C0, huge, bytes(16)))
    # Broken: the strip lies past the end of the file.
    rows = bytes(ramp_value(x, y) for y in range(RAMP_H) for x in range(RAMP_W))
    broken = bytearray(tiff(RAMP_W, RAMP_H, strip_tags(RAMP_W, RAMP_H, 1, 1, len(rows)), rows))
    write('strip_past_end.tif', bytes(broken[:-len(rows)]))
    # Broken: the first directory's offset points past the end.
    write('directory_past_end.tif', b'II' + struct.pack('<HI', 42, 100000) + bytes(8))


# ---- PNM ---------------------------------------------------------------------------------------

def pnm_files():
    samples = [ramp_value(x, y) for y in range(RAMP_H) for x in range(RAMP_W)]
    write('ramp.pgm', b'P5\n%d %d\n255\n' % (RAMP_W, RAMP_H) + bytes(samples))
    lines = [' '.join(str(s) for s in samples[y * RAMP_W:(y + 1) * RAMP_W]) for y in range(RAMP_H)]
    write('ramp_plain.pgm',
          b'P2\n# a comment\n%d %d # another\n255\n' % (RAMP_W, RAMP_H) +
          '\n'.join(lines).encode() + b'\n')
    write('ramp16.pgm', b'P5 %d %d 65535\n' % (RAMP_W, RAMP_H) +
          b''.join(struct.pack('>H', s * 257) for s in samples))
    write('ramp.ppm', b'P6\n%d %d\n255\n' % (RAMP_W, RAMP_H) + bytes(v for s in samples for v in (s, s, s)))
    write('ramp_plain.ppm', b'P3\n%d %d\n255\n' % (RAMP_W, RAMP_H) +
          ' '.join('%d %d %d' % (s, s, s) for s in samples).encode() + b'\n')
    bits = [1 if bits_value(x, y) == 0 else 0 for y in range(BITS_H) for x in range(BITS_W)]
    # Plain bitmaps may run their digits together.
    write('bits_plain.pbm', b'P1\n%d %d\n' % (BITS_W, BITS_H) +
          b'\n'.join(bytes(ord('0') + b for b in bits[y * BITS_W:(y + 1) * BITS_W])
                     for y in range(BITS_H)) + b'\n')
    raw = b''
    for y in range(BITS_H):
        row = bits[y * BITS_W:(y + 1) * BITS_W]
        for i in range(0, BITS_W, 8):
            raw += bytes([sum(b << (7 - k) for k, b in enumerate(row[i:i + 8]))])
    write('bits.pbm', b'P4\n%d %d\n' % (BITS_W, BITS_H) + raw)
    # Broken ones.
    write('truncated.pgm', b'P5\n%d %d\n255\n' % (RAMP_W, RAMP_H) + bytes(samples[:10]))
    write('truncated_plain.ppm', b'P3\n4 4\n255\n1 2 3 4 5\n')
    write('absurd_size.pgm', b'P5\n100000 100000\n255\n' + bytes(64))
    write('overflowing_width.pgm', b'P5\n99999999999999999999 1\n255\n' + bytes(8))
    write('sample_above_maximum.pgm', b'P2\n2 1\n15\n3 16\n')
    write('zero_maximum.pgm', b'P5\n2 1\n0\n\0\0')


# ---- Pillow's own JPEG and TIFF ------------------------------------------------------------------

def pillow_files():
    ramp = grey(RAMP_W, RAMP_H, ramp_value)
    ramp.save(path('ramp.png'))
    for compression in ('raw', 'tiff_lzw', 'tiff_adobe_deflate', 'packbits'):
        ramp.save(path('ramp_%s.tif' % compression.replace('tiff_', '')), compression=compression)
    ramp16 = Image.new('I;16', (RAMP_W, RAMP_H))
    ramp16.putdata([ramp_value(x, y) * 257 for y in range(RAMP_H) for x in range(RAMP_W)])
    ramp16.save(path('ramp16.tif'), compression='tiff_lzw')
    ramp.convert('RGB').save(path('ramp_rgb.tif'), compression='tiff_lzw')
    ramp.convert('RGB').save(path('ramp_jpeg.tif'), compression='jpeg', quality=100)
    palette = ramp.convert('P', palette=Image.ADAPTIVE, colors=256)
    palette.save(path('ramp_palette.tif'))
    ramp.save(path('ramp.jpg'), quality=100)
    ramp.convert('RGB').save(path('ramp_rgb.jpg'), quality=100)
    ramp.convert('RGB').save(path('ramp_progressive.jpg'), quality=100, progressive=True)
    ramp.convert('CMYK').save(path('ramp_cmyk.jpg'), quality=100)

    bits = grey(BITS_W, BITS_H, bits_value).convert('1')
    for compression in ('group4', 'group3', 'raw'):
        bits.save(path('bits_%s.tif' % compression), compression=compression)

    # A page big enough that its cut-off halves are damaged mid-stream.
    page = Image.new('L', (200, 120), 255)
    for y in range(120):
        for x in range(200):
            if (x // 10 + y // 10) % 2 == 0:
                page.putpixel((x, y), (x * y) % 200)
    buffer = io.BytesIO()
    page.save(buffer, 'JPEG', quality=90)
    data = buffer.getvalue()
    write('truncated.jpg', data[:len(data) // 2])
    # The frame header (SOF0) claims 60000 x 60000 pixels.
    sof = data.index(b'\xff\xc0')
    absurd = bytearray(data)
    absurd[sof + 5:sof + 9] = struct.pack('>HH', 60000, 60000)
    write('absurd_size.jpg', bytes(absurd))
    buffer = io.BytesIO()
    page.convert('1').save(buffer, 'TIFF', compression='group4')
    data = buffer.getvalue()
    write('truncated_file.tif', data[:len(data) // 2])
    # The fax strip of that page in a directory of our own: cut short behind a byte count that
    # claims all of it, and cut short with a byte count that agrees (the data itself ends).
    fax = Image.open(io.BytesIO(data))
    offset, count = fax.tag_v2[273][0], fax.tag_v2[279][0]
    strip = data[offset:offset + count]
    for name, kept, claimed in (('strip_cut_short.tif', count // 2, count),
                                ('group4_data_ends.tif', count // 2, count // 2)):
        tags = strip_tags(200, 120, 1, 0, claimed, {258: (3, [1]), 259: (3, [4])})
        write(name, tiff(200, 120, tags, strip[:kept]))
    write('truncated_lzw.tif', open(path('ramp_lzw.tif'), 'rb').read()[:40])


if __name__ == '__main__':
    pillow_files()
    hand_written_tiffs()
    pnm_files()
    expected('ramp', RAMP_W, RAMP_H, ramp_value)
    expected('bits', BITS_W, BITS_H, bits_value)
    write('not_an_image.txt', b'this text is no picture in any format\n')
    write('document.pdf', b'%PDF-1.4\n% a stub: the library reads no PDF\n')
    write('empty.bin', b'')
