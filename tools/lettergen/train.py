#!/usr/bin/python3
"""Trains the letter classifier and writes src/ocr/letter_classifier_tables.cpp.

Reads the rendering list of render_glyphs.py and the features and answers that
varlo_letter_features computed for the same glyphs. Trains a one-hidden-layer network
(scikit-learn, fixed seed) on the training faces, scores it and the built-in fonts' descriptors
on the glyphs it was not trained on, and writes the tables with the scores in their header.

Usage: train.py LIST FEATURES ANSWERS TABLES_CPP REPORT [--hidden N] [--seed S]
       [--predictions FILE]
"""
import argparse
import collections
import datetime
import subprocess
import sys

import warnings

import numpy as np
import sklearn
from sklearn.exceptions import ConvergenceWarning
from sklearn.neural_network import MLPClassifier

CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
FEATURES = 16 * 16 + 5
# A lower-case letter that is a smaller copy of its capital shares the capital's class: scaled to
# a fixed grid they are the same picture.
SHARED = ["Cc", "Oo", "Ss", "Vv", "Ww", "Xx", "Zz"]
# The candidates a label asks among, as varlo_letter_features uses them.
CAPITALS = "ABCEFGHIKLMNOPQRSTUVWYZX"
LOWER = "abcdefghijklmnopqrstuvwxyz"
DIGITS = "0123456789"
# A glyph that falls apart (its largest piece holds less of the ink) is no glyph the library
# would read as one character; the dots of i and j are pieces of their own.
MIN_INK_SHARE = 0.85
MIN_DOTTED_INK_SHARE = 0.6
# Rendered glyphs of the training faces kept out of training to score unseen renderings.
HELD_OUT_SHARE = 0.1
# The misreadings seen in drawings, scored one by one: character, what it is taken for.
LOSSES = [("H", "N"), ("F", "E"), ("O", "U"), ("O", "A"), ("N", "H"), ("E", "F")]


def classes():
    result, seen = [], set()
    for c in CHARACTERS:
        if c in seen:
            continue
        group = next((g for g in SHARED if c in g), c)
        result.append(group)
        seen.update(group)
    return result


def candidates(c):
    if c.isupper():
        return CAPITALS
    if c.islower():
        return LOWER
    return DIGITS


def choose(probabilities, class_of, cands):
    """The library's rule: the first candidate of the most probable class among them."""
    best, answer = -1.0, "."
    for c in cands:
        p = probabilities[class_of[c]]
        if p > best:
            best, answer = p, c
    return answer


def load(args):
    rows = []
    with open(args.list) as f:
        next(f)
        for line in f:
            char, face, split, rendering = line.rstrip("\n").split("\t")
            rows.append({"char": char, "face": face, "split": split, "rendering": rendering})
    with open(args.answers) as f:
        for row, line in zip(rows, f):
            index, char, pieces, share, f0, f1, f2, _ = line.rstrip("\n").split("\t")
            if char != row["char"]:
                sys.exit(f"answers and list disagree at record {index}")
            row.update(pieces=int(pieces), share=float(share), fonts=(f0, f1, f2))
    x = np.fromfile(args.features, dtype=np.float32).reshape(-1, FEATURES)
    if len(x) != len(rows):
        sys.exit(f"{len(x)} feature rows for {len(rows)} glyphs")
    return rows, x


def score(rows, answers):
    """Share of right answers, D and J left out: labels never ask for them."""
    scored = [(r, a) for r, a in zip(rows, answers) if r["char"] not in "DJ"]
    return sum(r["char"] == a for r, a in scored) / max(1, len(scored)), len(scored)


def loss_rate(rows, answers, truth, taken):
    picked = [a for r, a in zip(rows, answers) if r["char"] == truth]
    return sum(a == taken for a in picked) / max(1, len(picked))


def format_floats(values, per_line=8):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join(f"{v:.7g}f," for v in values[i:i + per_line]))
    return "\n".join(lines)


def package_version(name):
    try:
        # One line per installed architecture of a multi-arch package: the first tells.
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}\n", name], capture_output=True,
                             text=True, check=True).stdout
        return out.splitlines()[0] if out.strip() else "unknown"
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("list")
    parser.add_argument("features")
    parser.add_argument("answers")
    parser.add_argument("tables")
    parser.add_argument("report")
    parser.add_argument("--hidden", type=int, default=128)
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--iterations", type=int, default=60)
    parser.add_argument("--predictions", help="write the held-out answers, one a line")
    parser.add_argument("--settings", default="", help="rendering settings for the header")
    args = parser.parse_args()

    rows, x = load(args)
    class_list = classes()
    class_of = {c: k for k, group in enumerate(class_list) for c in group}
    usable = np.array([r["pieces"] > 0 and r["share"] >= (
        MIN_DOTTED_INK_SHARE if r["char"] in "ij" else MIN_INK_SHARE) for r in rows])
    rng = np.random.default_rng(args.seed)
    held = rng.random(len(rows)) < HELD_OUT_SHARE
    is_test_face = np.array([r["split"] == "test" for r in rows])
    train = usable & ~is_test_face & ~held
    sets = {"unseen faces": usable & is_test_face, "unseen renderings": usable & ~is_test_face & held}
    y = np.array([class_of[r["char"]] for r in rows])

    model = MLPClassifier(hidden_layer_sizes=(args.hidden,), activation="relu", solver="adam",
                          alpha=1e-4, batch_size=256, learning_rate_init=1e-3,
                          max_iter=args.iterations, tol=1e-5, n_iter_no_change=8,
                          random_state=args.seed)
    # Training runs a fixed number of epochs, so it stops before the optimiser calls it converged.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        model.fit(x[train], y[train])
    if list(model.classes_) != list(range(len(class_list))):
        sys.exit("a class has no training glyph")

    report = []
    header = []
    predictions = {}
    for name, mask in sets.items():
        idx = np.nonzero(mask)[0]
        p = model.predict_proba(x[idx])
        subset = [rows[i] for i in idx]
        ours = [choose(pi, class_of, candidates(r["char"])) for pi, r in zip(p, subset)]
        predictions[name] = (idx, ours)
        fonts = [[r["fonts"][f] for r in subset] for f in range(3)]
        # The recognizer picks font 0 or 2 per drawing; per face, the better of the two.
        by_face = collections.defaultdict(list)
        for k, r in enumerate(subset):
            by_face[r["face"]].append(k)
        best_font = []
        for k in range(len(subset)):
            best_font.append(None)
        for face, ks in by_face.items():
            pick = max((0, 2), key=lambda f: sum(fonts[f][k] == subset[k]["char"] for k in ks))
            for k in ks:
                best_font[k] = fonts[pick][k]
        report.append(f"## {name}: {len(subset)} glyphs")
        report.append("")
        report.append("| glyphs | classifier | font 0 | font 1 | font 2 | better of 0 and 2 per face |")
        report.append("|---|---|---|---|---|---|")
        groups = [("capitals", str.isupper), ("lower-case", str.islower),
                  ("digits", str.isdigit), ("all", lambda c: True)]
        for label, test in groups:
            ks = [k for k, r in enumerate(subset) if test(r["char"])]
            sub = [subset[k] for k in ks]
            cells = [score(sub, [ans[k] for k in ks])[0]
                     for ans in [ours] + fonts + [best_font]]
            report.append(f"| {label} | " + " | ".join(f"{100 * c:.1f} %" for c in cells) + " |")
            if label == "all":
                header.append(f"{name}: {len(sub)} glyphs, classifier {100 * cells[0]:.1f} %, "
                              f"descriptors {100 * cells[4]:.1f} % (better of fonts 0 and 2)")
        report.append("")
        report.append("| misreading | classifier | better of fonts 0 and 2 per face |")
        report.append("|---|---|---|")
        for truth, taken in LOSSES:
            a = loss_rate(subset, ours, truth, taken)
            b = loss_rate(subset, best_font, truth, taken)
            report.append(f"| {truth} read as {taken} | {100 * a:.1f} % | {100 * b:.1f} % |")
        report.append("")
        face_lines = ["| face | classifier | better font |", "|---|---|---|"]
        for face, ks in sorted(by_face.items()):
            sub = [subset[k] for k in ks]
            face_lines.append(f"| {face} | {100 * score(sub, [ours[k] for k in ks])[0]:.1f} % | "
                              f"{100 * score(sub, [best_font[k] for k in ks])[0]:.1f} % |")
        if name == "unseen faces":
            report.extend(face_lines + [""])

    faces = sorted({(r["face"], r["split"]) for r in rows})
    counts = collections.Counter(r["split"] for r, u in zip(rows, usable) if u)
    dropped = int((~usable).sum())
    versions = {p: package_version(p) for p in
                ["python3-sklearn", "python3-numpy", "python3-freetype", "libfreetype6",
                 "fonts-liberation2", "fonts-dejavu-core", "fonts-dejavu-extra",
                 "fonts-freefont-ttf", "fonts-urw-base35"]}
    summary = [
        f"Network: {FEATURES} inputs, {args.hidden} rectified linear units, {len(class_list)} "
        f"classes; scikit-learn {sklearn.__version__} MLPClassifier (adam, L2 1e-4, seed "
        f"{args.seed}), {model.n_iter_} epochs.",
        f"Glyphs: {int(train.sum())} trained on, {counts['test']} of the test faces, "
        f"{dropped} dropped (fallen apart or without ink).",
        "Training faces: " + ", ".join(f for f, s in faces if s == "train") + ".",
        "Test faces (never trained on): " + ", ".join(f for f, s in faces if s == "test") + ".",
        "Packages: " + ", ".join(f"{p} {v}" for p, v in versions.items()) + ".",
    ]
    if args.settings:
        summary.append(args.settings)
    summary.append("Held-out scores, among the candidates a label asks for (the grammar's "
                   "capitals, a-z, 0-9):")
    summary.extend("  " + h for h in header)

    with open(args.report, "w") as f:
        f.write("# Letter classifier: held-out scores\n\n")
        f.write("\n".join(summary) + "\n\n" + "\n".join(report))

    weights1 = model.coefs_[0].T.astype(np.float32)  # hidden x inputs
    weights2 = model.coefs_[1].T.astype(np.float32)  # classes x hidden
    with open(args.tables, "w") as f:
        f.write("// Generated by tools/lettergen/train.py; do not edit. tools/lettergen/README.md "
                "tells how to\n// regenerate.\n//\n")
        for line in summary:
            for part in wrap(line, 96):
                f.write(f"// {part}\n")
        f.write("\n// clang-format off\n")
        f.write('#include "ocr/letter_classifier.h"\n#include "ocr/letter_classifier_tables.h"\n\n')
        f.write("namespace varlo {\n\nnamespace {\n\n")
        f.write(f"constexpr int kInputs = {FEATURES};\nconstexpr int kHidden = {args.hidden};\n"
                f"constexpr int kClasses = {len(class_list)};\n")
        f.write("static_assert(kInputs == LetterClassifier::kFeatureCount, "
                "\"the features the network was trained on\");\n\n")
        for name, values in [("kHiddenWeights[kHidden * kInputs]", weights1.ravel()),
                             ("kHiddenBiases[kHidden]", model.intercepts_[0]),
                             ("kOutputWeights[kClasses * kHidden]", weights2.ravel()),
                             ("kOutputBiases[kClasses]", model.intercepts_[1])]:
            f.write(f"const float {name} = {{\n{format_floats(values)}\n}};\n\n")
        f.write("const char *const kClassCharacters[kClasses] = {\n")
        names = [f'"{g}"' for g in class_list]
        for i in range(0, len(names), 12):
            f.write("    " + ", ".join(names[i:i + 12]) + ",\n")
        f.write("};\n\n}  // namespace\n\n")
        f.write("const LetterNetwork kLetterNetwork = {kInputs, kHidden, kClasses, kHiddenWeights,\n"
                "                                      kHiddenBiases, kOutputWeights, kOutputBiases,\n"
                "                                      kClassCharacters};\n\n}  // namespace varlo\n")

    if args.predictions:
        with open(args.predictions, "w") as f:
            for name, (idx, ours) in predictions.items():
                for i, a in zip(idx, ours):
                    f.write(f"{i}\t{a}\n")
    print("\n".join(summary), file=sys.stderr)


def wrap(text, width):
    words, lines, line = text.split(), [], ""
    for w in words:
        if line and len(line) + 1 + len(w) > width:
            lines.append(line)
            line = "  " + w
        else:
            line = f"{line} {w}" if line else w
    if line:
        lines.append(line)
    return lines


if __name__ == "__main__":
    main()
