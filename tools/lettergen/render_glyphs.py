#!/usr/bin/python3
"""Renders the training and test glyphs of the letter classifier.

Every glyph is drawn by FreeType (anti-aliased grey) in one of the faces of faces.txt at a random
cap height, degraded the way drawings and scans degrade it, and binarised; README.md lists the
steps. The output is one glyph file for varlo_letter_features and a tab-separated list that says,
per record, its face, split and rendering.

Usage: render_glyphs.py FACES_TXT OUT_GLYPHS OUT_LIST [--per-glyph N] [--seed S] [-j N]
"""
import argparse
import math
import multiprocessing
import struct
import sys

import freetype
import numpy as np
from PIL import Image, ImageFilter

CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
MAGIC = b"VLG1"

# Cap heights, in pixels of the picture the library reads, drawn log-uniformly: labels of 300 to
# 800 px drawings and of patent scans, also after the page has been scaled by 2.
MIN_CAP, MAX_CAP = 7.0, 40.0
# A page scaled by 2 has its glyphs drawn at half these heights first; below 6 px they are blots.
MIN_DOUBLED_CAP = 12.0
# Thinning by a pixel leaves nothing of the strokes of smaller glyphs.
MIN_ERODED_CAP = 18.0
MARGIN = 4


def read_faces(path):
    """(name, file, split) per line 'train|test NAME FILE'."""
    faces = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            split, name, file = line.split()
            if split not in ("train", "test"):
                sys.exit(f"{path}: bad split {split!r}")
            faces.append((name, file, split))
    return faces


def cap_ratio(face):
    """Height of the H outline over the em, in font units."""
    face.load_char("H", freetype.FT_LOAD_NO_SCALE)
    box = face.glyph.outline.get_bbox()
    return (box.yMax - box.yMin) / face.units_per_EM


def render(face, ratio, char, cap, angle, shift, hinting):
    """Grey picture (0 ink, 255 paper) of one glyph drawn with the given cap height in pixels."""
    face.set_char_size(int(round(cap / ratio * 64)))
    c, s = math.cos(angle), math.sin(angle)
    matrix = freetype.Matrix(int(c * 0x10000), int(-s * 0x10000), int(s * 0x10000),
                             int(c * 0x10000))
    face.set_transform(matrix, freetype.Vector(int(shift[0] * 64), int(shift[1] * 64)))
    flags = freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_NORMAL
    if not hinting:
        flags |= freetype.FT_LOAD_NO_HINTING
    face.load_char(char, flags)
    bitmap = face.glyph.bitmap
    if bitmap.width == 0 or bitmap.rows == 0:
        return None
    cover = np.array(bitmap.buffer, dtype=np.uint8).reshape(bitmap.rows, bitmap.pitch)
    cover = cover[:, :bitmap.width]
    grey = np.full((bitmap.rows + 2 * MARGIN, bitmap.width + 2 * MARGIN), 255.0)
    grey[MARGIN:-MARGIN, MARGIN:-MARGIN] = 255.0 - cover
    return grey


def resample(grey, factor):
    """Bilinear scaling with pixel centres on pixel centres, as the library scales a page."""
    h, w = grey.shape
    nh, nw = max(1, round(h * factor)), max(1, round(w * factor))
    sy = np.clip((np.arange(nh) + 0.5) * h / nh - 0.5, 0, h - 1)
    sx = np.clip((np.arange(nw) + 0.5) * w / nw - 0.5, 0, w - 1)
    y0, x0 = sy.astype(int), sx.astype(int)
    y1, x1 = np.minimum(y0 + 1, h - 1), np.minimum(x0 + 1, w - 1)
    ty, tx = (sy - y0)[:, None], (sx - x0)[None, :]
    top = grey[y0][:, x0] * (1 - tx) + grey[y0][:, x1] * tx
    bottom = grey[y1][:, x0] * (1 - tx) + grey[y1][:, x1] * tx
    return np.rint(top * (1 - ty) + bottom * ty)


def shrink_and_enlarge(grey, factor):
    """A scan: the picture reduced (area filter) and enlarged back to its size."""
    h, w = grey.shape
    img = Image.fromarray(np.clip(grey, 0, 255).astype(np.uint8))
    small = img.resize((max(1, round(w * factor)), max(1, round(h * factor))), Image.BOX)
    return np.asarray(small.resize((w, h), Image.BILINEAR), dtype=float)


def blur(grey, sigma):
    img = Image.fromarray(np.clip(grey, 0, 255).astype(np.uint8))
    return np.asarray(img.filter(ImageFilter.GaussianBlur(sigma)), dtype=float)


def morph(ink, grow):
    """One step of dilation (grow) or erosion of the ink with a 3 x 3 or a cross element."""
    padded = np.pad(ink, 1, constant_values=False)
    h, w = ink.shape
    shifts = [(dy, dx) for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    views = [padded[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] for dy, dx in shifts]
    return np.any(views, axis=0) if grow else np.all(views, axis=0)


def degrade(face, ratio, char, rng):
    """One degraded, binarised rendering and the words that describe it."""
    route = rng.choice(["direct", "scan", "double"], p=[0.45, 0.25, 0.30])
    low = MIN_DOUBLED_CAP if route == "double" else MIN_CAP
    cap = math.exp(rng.uniform(math.log(low), math.log(MAX_CAP)))
    angle = math.radians(rng.uniform(-4, 4)) if rng.random() < 0.5 else 0.0
    shift = rng.uniform(0, 1, 2)
    hinting = rng.random() < 0.7
    words = [f"cap={cap:.1f}", route]
    if angle:
        words.append(f"rot={math.degrees(angle):.1f}")
    if not hinting:
        words.append("unhinted")
    grey = render(face, ratio, char, cap / 2 if route == "double" else cap, angle, shift, hinting)
    if grey is None:
        return None, words
    if rng.random() < 0.35:
        sigma = rng.uniform(0.3, 1.2)
        grey = blur(grey, sigma)
        words.append(f"blur={sigma:.2f}")
    if route == "scan":
        factor = rng.uniform(0.5, 0.9)
        grey = shrink_and_enlarge(grey, factor)
        words.append(f"shrink={factor:.2f}")
    if rng.random() < 0.3:
        sigma = rng.uniform(5, 30)
        grey = grey + rng.normal(0, sigma, grey.shape)
        words.append(f"noise={sigma:.0f}")
    if route == "double":
        # The page of a 1-bit scan, or of an anti-aliased drawing, scaled by 2 before reading.
        if rng.random() < 0.6:
            grey = np.where(grey < 128, 0.0, 255.0)
            words.append("bilevel")
        grey = resample(grey, 2.0)
    level = int(rng.integers(90, 171)) if route == "double" else int(rng.integers(70, 191))
    ink = grey < level
    words.append(f"level={level}")
    if rng.random() < 0.2:
        share = rng.uniform(0.002, 0.015)
        flip = rng.random(ink.shape) < share
        ink = ink ^ flip
        words.append(f"saltpepper={share:.3f}")
    r = rng.random()
    if r < 0.15:
        ink = morph(ink, True)
        words.append("dilate")
    elif r < 0.25 and cap >= MIN_ERODED_CAP:
        ink = morph(ink, False)
        words.append("erode")
    if not ink.any():
        return None, words
    ys, xs = np.nonzero(ink)
    ink = ink[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    return np.where(ink, 0, 255).astype(np.uint8), words


def render_face(job):
    index, name, file, split, per_glyph, seed = job
    face = freetype.Face(file)
    ratio = cap_ratio(face)
    records, rows = [], []
    for char in CHARACTERS:
        if face.get_char_index(char) == 0:
            continue
        rng = np.random.default_rng([seed, index, ord(char)])
        for _ in range(per_glyph):
            picture, words = degrade(face, ratio, char, rng)
            if picture is None:
                continue
            h, w = picture.shape
            records.append(struct.pack("<BHH", ord(char), w, h) + picture.tobytes())
            rows.append(f"{char}\t{name}\t{split}\t{' '.join(words)}")
    return records, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("faces")
    parser.add_argument("glyphs")
    parser.add_argument("list")
    parser.add_argument("--per-glyph", type=int, default=80)
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("-j", type=int, default=4)
    args = parser.parse_args()
    faces = read_faces(args.faces)
    jobs = [(i, n, f, s, args.per_glyph, args.seed) for i, (n, f, s) in enumerate(faces)]
    with multiprocessing.Pool(args.j) as pool:
        results = pool.map(render_face, jobs)
    count = 0
    with open(args.glyphs, "wb") as g, open(args.list, "w") as listing:
        g.write(MAGIC)
        listing.write("character\tface\tsplit\trendering\n")
        for records, rows in results:
            for record, row in zip(records, rows):
                g.write(record)
                listing.write(row + "\n")
                count += 1
    print(f"rendered {count} glyphs of {len(faces)} faces", file=sys.stderr)


if __name__ == "__main__":
    main()
