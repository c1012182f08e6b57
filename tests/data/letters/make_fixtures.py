#!/usr/bin/python3
"""Writes the fixture of the letter classifier tests: glyphs of faces it never learned from.

degraded.png holds rows of glyphs drawn by FreeType in FreeSans and FreeSerif (the test faces
of tools/lettergen/faces.txt, never trained on), small and degraded as scanned labels are:
blurred, with grey noise, binarised. degraded.txt lists one glyph a line as

    <character> <x> <y> <width> <height>

its ink box on the page, so that the tests need no segmentation to find it.

Run with Debian's python3-freetype, python3-numpy, python3-pil and fonts-freefont-ttf:
/usr/bin/python3 tests/data/letters/make_fixtures.py
"""
import os

import freetype
import numpy as np
from PIL import Image, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = "/usr/share/fonts/truetype/freefont"
# The letters labels are made of, and every digit.
TEXT = "ABCEFGHKLMNOPRSTUZ" + "abdeghlmnrst" + "123456789"
# face file, cap height in pixels, blur sigma, noise sigma, binarisation level
ROWS = [
    ("FreeSans.ttf", 11, 0.7, 0, 150),
    ("FreeSans.ttf", 16, 1.0, 20, 128),
    ("FreeSerif.ttf", 13, 0.6, 0, 140),
    ("FreeSerif.ttf", 18, 0.9, 25, 128),
]
GAP = 8
MARGIN = 6
SEED = 17


def glyph(face, char, cap):
    face.load_char("H", freetype.FT_LOAD_NO_SCALE)
    box = face.glyph.outline.get_bbox()
    face.set_char_size(int(round(cap * face.units_per_EM / (box.yMax - box.yMin) * 64)))
    face.load_char(char, freetype.FT_LOAD_RENDER)
    b = face.glyph.bitmap
    cover = np.array(b.buffer, dtype=np.uint8).reshape(b.rows, b.pitch)[:, :b.width]
    return cover, face.glyph.bitmap_top


def main():
    rng = np.random.default_rng(SEED)
    rows = []
    for file, cap, blur, noise, level in ROWS:
        face = freetype.Face(os.path.join(FONTS, file))
        pieces = [(c,) + glyph(face, c, cap) for c in TEXT]
        ascent = max(top for _, _, top in pieces)
        descent = max(cover.shape[0] - top for _, cover, top in pieces)
        height = ascent + descent + 2 * MARGIN
        width = sum(cover.shape[1] + GAP for _, cover, _ in pieces) + 2 * MARGIN
        grey = np.full((height, width), 255.0)
        x = MARGIN
        spans = []
        for c, cover, top in pieces:
            y = MARGIN + ascent - top
            h, w = cover.shape
            grey[y:y + h, x:x + w] = 255.0 - cover
            spans.append((x - GAP // 2, x + w + GAP // 2))
            x += w + GAP
        img = Image.fromarray(grey.astype(np.uint8)).filter(ImageFilter.GaussianBlur(blur))
        grey = np.asarray(img, dtype=float)
        if noise:
            grey = grey + rng.normal(0, noise, grey.shape)
        rows.append((grey < level, [c for c, _, _ in pieces], spans))

    width = max(ink.shape[1] for ink, _, _ in rows)
    page = np.zeros((sum(ink.shape[0] for ink, _, _ in rows), width), dtype=bool)
    listing = []
    y0 = 0
    for ink, chars, spans in rows:
        page[y0:y0 + ink.shape[0], :ink.shape[1]] = ink
        # Each glyph's box: the ink within the span it was drawn in, blur included.
        for c, (left, right) in zip(chars, spans):
            ys, xs = np.nonzero(ink[:, left:right])
            listing.append(f"{c} {left + xs.min()} {y0 + ys.min()} {xs.max() - xs.min() + 1} "
                           f"{ys.max() - ys.min() + 1}")
        y0 += ink.shape[0]
    Image.fromarray(np.where(page, 0, 255).astype(np.uint8)).save(os.path.join(HERE, "degraded.png"))
    with open(os.path.join(HERE, "degraded.txt"), "w") as f:
        f.write("\n".join(listing) + "\n")


if __name__ == "__main__":
    main()
