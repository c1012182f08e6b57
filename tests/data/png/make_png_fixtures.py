#!/usr/bin/env python3
"""Writes the tiny PNG fixtures of the image tests, one per pixel layout, and next to each the
grey values the loader must produce (<name>.expected: width, height, then one row per line).

PNG files are assembled by hand with zlib, so every layout (bit depth, palette, transparency,
interlacing) is exactly what the name says. The expected grey values are computed here,
independently of the library: luma with single-precision weights evaluated in double, colours
composited over white, 16-bit samples other than plain grey reduced to their high byte.

Run from anywhere: python3 tests/data/png/make_png_fixtures.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


WR, WG, WB = f32(0.299), f32(0.587), f32(0.114)


def luma(r, g, b):
    return WR * r + WG * g + WB * b


def over_white(value, alpha):
    a = alpha / 255.0
    return int(value * a + (1.0 - a) * 255.0)


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


def png(width, height, bit_depth, colour_type, raw_rows, extra=b'', interlace=0, idat=None):
    ihdr = struct.pack('>IIBBBBB', width, height, bit_depth, colour_type, 0, 0, interlace)
    if idat is None:
        idat = b''.join(b'\x00' + row for row in raw_rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
            chunk(b'IDAT', zlib.compress(idat)) + chunk(b'IEND', b''))


def pack_bits(values, bits):
    """Packs samples of `bits` bits into bytes, most significant first, padding the last byte."""
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def write(name, data, expected):
    with open(os.path.join(HERE, name + '.png'), 'wb') as f:
        f.write(data)
    if expected is not None:
        with open(os.path.join(HERE, name + '.expected'), 'w') as f:
            f.write('%d %d\n' % (len(expected[0]), len(expected)))
            for row in expected:
                f.write(' '.join(str(v) for v in row) + '\n')


W, H = 5, 3


def grey_low_bits(bits):
    top = (1 << bits) - 1
    samples = [[(x + y * W) % (top + 1) for x in range(W)] for y in range(H)]
    rows = [pack_bits(r, bits) for r in samples]
    scale = 255 // top
    write('grey%d' % bits, png(W, H, bits, 0, rows), [[v * scale for v in r] for r in samples])


def grey8():
    samples = [[(37 * (x + y * W)) % 256 for x in range(W)] for y in range(H)]
    write('grey8', png(W, H, 8, 0, [bytes(r) for r in samples]), samples)


def grey8_trns():
    samples = [[(50 * (x + y * W)) % 256 for x in range(W)] for y in range(H)]
    key = samples[1][2]
    expected = [[255 if v == key else v for v in r] for r in samples]
    write('grey8_trns', png(W, H, 8, 0, [bytes(r) for r in samples],
                            chunk(b'tRNS', struct.pack('>H', key))), expected)


def grey16():
    samples = [[(x * 16411 + y * 4099 + (65535 if x == W - 1 else 0)) % 65536 for x in range(W)]
               for y in range(H)]
    samples[0][0] = 0x8000
    samples[0][1] = 0xFFFF
    rows = [b''.join(struct.pack('>H', v) for v in r) for r in samples]
    write('grey16', png(W, H, 16, 0, rows), [[int(v / 65535.0 * 255.0) for v in r] for r in samples])


def grey16_trns():
    samples = [[(x * 9001 + y * 333) % 65536 for x in range(W)] for y in range(H)]
    key = samples[2][1]
    rows = [b''.join(struct.pack('>H', v) for v in r) for r in samples]
    expected = [[255 if v == key else v >> 8 for v in r] for r in samples]
    write('grey16_trns', png(W, H, 16, 0, rows, chunk(b'tRNS', struct.pack('>H', key))), expected)


def grey_alpha(bits):
    px = [[((x * 60 + y * 20) % 256, (x * 70 + y * 50) % 256) for x in range(W)] for y in range(H)]
    px[0][0] = (0, 0)      # transparent ink must become paper
    px[0][1] = (0, 255)    # opaque ink stays ink
    if bits == 8:
        rows = [bytes(v for p in r for v in p) for r in px]
    else:
        rows = [b''.join(struct.pack('>HH', g * 256 + 3, a * 256 + 5) for g, a in r) for r in px]
    write('grey_alpha%d' % bits, png(W, H, bits, 4, rows),
          [[over_white(g, a) for g, a in r] for r in px])


def rgb(bits, trns=False):
    px = [[((x * 50) % 256, (y * 90 + x * 7) % 256, (x * y * 30) % 256) for x in range(W)]
          for y in range(H)]
    px[0][0] = (255, 0, 0)
    if bits == 8:
        rows = [bytes(v for p in r for v in p) for r in px]
    else:
        rows = [b''.join(struct.pack('>HHH', r_ * 256 + 1, g * 256 + 2, b * 256 + 3)
                         for r_, g, b in r) for r in px]
    extra, key = b'', None
    if trns:
        key = px[1][3]
        extra = chunk(b'tRNS', struct.pack('>HHH', *key))
    expected = [[255 if p == key else int(luma(*p)) for p in r] for r in px]
    write('rgb%d%s' % (bits, '_trns' if trns else ''), png(W, H, bits, 2, rows, extra), expected)


def rgba(bits):
    px = [[((x * 50) % 256, (y * 90) % 256, (x * 30 + y) % 256, (x * 64 + y * 40) % 256)
           for x in range(W)] for y in range(H)]
    px[0][0] = (10, 200, 30, 0)
    px[0][1] = (10, 200, 30, 255)
    if bits == 8:
        rows = [bytes(v for p in r for v in p) for r in px]
    else:
        rows = [b''.join(struct.pack('>HHHH', *(c * 256 + 7 for c in p)) for p in r) for r in px]
    expected = [[int(luma(r_, g, b) * (a / 255.0) + (1.0 - a / 255.0) * 255.0) for r_, g, b, a in r]
                for r in px]
    write('rgba%d' % bits, png(W, H, bits, 6, rows), expected)


def palette(trns):
    entries = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (12, 34, 56), (200, 200, 200)]
    alphas = [255, 128, 0, 255, 30]
    idx = [[(x + 2 * y) % len(entries) for x in range(W)] for y in range(H)]
    plte = chunk(b'PLTE', bytes(v for e in entries for v in e))
    extra = plte + (chunk(b'tRNS', bytes(alphas)) if trns else b'')
    expected = []
    for r in idx:
        row = []
        for i in r:
            y = luma(*entries[i])
            a = alphas[i] / 255.0 if trns else 1.0
            row.append(int(y * a + (1.0 - a) * 255.0) if trns else int(y))
        expected.append(row)
    write('palette%s' % ('_trns' if trns else ''), png(W, H, 8, 3, [bytes(r) for r in idx], extra),
          expected)


def interlaced():
    w, h = 9, 7
    samples = [[(x * 29 + y * 31) % 256 for x in range(w)] for y in range(h)]
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    data = b''
    for x0, y0, dx, dy in passes:
        for y in range(y0, h, dy):
            row = bytes(samples[y][x] for x in range(x0, w, dx))
            if row:
                data += b'\x00' + row
    write('interlaced', png(w, h, 8, 0, None, interlace=1, idat=data), samples)


def broken():
    good = png(W, H, 8, 0, [bytes([100] * W)] * H)
    write('truncated', good[:len(good) // 2], None)
    huge = struct.pack('>IIBBBBB', 7000, 7000, 8, 0, 0, 0, 0)
    # A valid header with a first bit of image data: the decoder reaches the size check.
    write('too_large', b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', huge) +
          chunk(b'IDAT', zlib.compress(b'\x00' * 64)) + chunk(b'IEND', b''), None)
    absurd = struct.pack('>IIBBBBB', 100000, 100000, 8, 0, 0, 0, 0)
    write('absurd_header', b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', absurd) + chunk(b'IEND', b''), None)
    corrupt = bytearray(good)
    corrupt[40] ^= 0xFF  # inside the IDAT data: its CRC no longer matches
    write('corrupt', bytes(corrupt), None)


if __name__ == '__main__':
    for bits in (1, 2, 4):
        grey_low_bits(bits)
    grey8()
    grey8_trns()
    grey16()
    grey16_trns()
    grey_alpha(8)
    grey_alpha(16)
    rgb(8)
    rgb(8, trns=True)
    rgb(16)
    rgba(8)
    rgba(16)
    palette(False)
    palette(True)
    interlaced()
    broken()
