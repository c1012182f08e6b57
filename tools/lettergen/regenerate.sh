#!/bin/sh
# Regenerates src/ocr/letter_classifier_tables.cpp from Debian's fonts: renders the glyphs
# (render_glyphs.py), computes the library's features of them (varlo_letter_features), trains
# the network and writes the tables and tools/lettergen/report.md (train.py). README.md in this
# directory tells the steps. Installs the generation-only Debian packages it lacks when run as
# root; the normal build needs none of them.
#
# Usage: tools/lettergen/regenerate.sh [BUILD_DIR]   (default: build-lettergen)
# Environment: LETTERGEN_JOBS (rendering processes, default 4).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build-lettergen"}
here="$root/tools/lettergen"
jobs=${LETTERGEN_JOBS:-4}
python=/usr/bin/python3

packages="python3-sklearn python3-numpy python3-freetype python3-pil fonts-urw-base35
  fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-freefont-ttf"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "regenerate.sh: install as root first:$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
fi

cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target varlo_letter_features >/dev/null
work="$build/lettergen"
mkdir -p "$work"

# One thread for the linear algebra: the order of the sums, and so the weights, then do not
# depend on the machine's number of cores.
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
"$python" "$here/render_glyphs.py" "$here/faces.txt" "$work/glyphs.vlg" "$work/glyphs.tsv" -j "$jobs"
"$build/tools/lettergen/varlo_letter_features" "$work/glyphs.vlg" "$work/features.f32" \
  "$work/answers.tsv"
"$python" "$here/train.py" "$work/glyphs.tsv" "$work/features.f32" "$work/answers.tsv" \
  "$root/src/ocr/letter_classifier_tables.cpp" "$here/report.md"
echo "regenerated $root/src/ocr/letter_classifier_tables.cpp"
