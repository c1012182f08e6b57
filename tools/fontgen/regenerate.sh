#!/bin/sh
# Renders the glyph sheets of the built-in fonts with FreeType, records how in
# tools/fontgen/glyph_sheets.txt, and regenerates src/ocr/font_tables.cpp from the sheets.
# Needs the Debian packages libfreetype-dev and fonts-liberation2.
#
# Usage: tools/fontgen/regenerate.sh [BUILD_DIR]   (default: build-fontgen)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build-fontgen"}
fonts=/usr/share/fonts/truetype/liberation2
glyphs="$root/src/ocr/glyphs"
manifest="$root/tools/fontgen/glyph_sheets.txt"

# Pixel sizes measured as README.md tells: first sheets at 27 px (sans-serif, cap height 19)
# and 26 px (serif, 17); the second p and m from 20 px sheets (cap heights 14 and 13).
main_sans=27
main_serif=26
second=20

cmake -S "$root" -B "$build" -DVARLO_FONTGEN=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target varlo_render_glyph_sheet varlo_print_font_tables >/dev/null
render="$build/tools/fontgen/varlo_render_glyph_sheet"
mkdir -p "$glyphs"

# table name, font file, first pixel size, sheet base name
set -- \
  kSansSerifTable LiberationSans-Regular.ttf "$main_sans" sans_serif \
  kSansSerifBoldTable LiberationSans-Bold.ttf "$main_sans" sans_serif_bold \
  kSerifTable LiberationSerif-Regular.ttf "$main_serif" serif

version=$(dpkg-query -W -f='${Version}' fonts-liberation2)
{
  echo "# Glyph sheets: the 62 glyphs A-Z, a-z, 0-9, one per horizontal band, bands stacked top"
  echo "# to bottom with 4 blank rows between and a 4 px margin; monochrome FreeType rendering"
  echo "# (hinted, no anti-aliasing), ink 0 and paper 255. Items 0-61 come from the first sheet,"
  echo "# the second p and m (items 62 and 63) from the second sheet at $second px."
  echo "# Fonts from the Debian package fonts-liberation2 $version,"
  echo "# in $fonts."
  while [ $# -gt 0 ]; do
    first=$("$render" "$fonts/$2" "$3" "$glyphs/$4.png")
    other=$("$render" "$fonts/$2" "$second" "$glyphs/${4}_second.png")
    echo "# $1: $2"
    echo "#   $4.png: $first"
    echo "#   ${4}_second.png: $other"
    echo "table $1 $4.png ${4}_second.png"
    shift 4
  done
} >"$manifest"

"$build/tools/fontgen/varlo_print_font_tables" "$manifest" "$glyphs" >"$root/src/ocr/font_tables.cpp"
echo "regenerated $root/src/ocr/font_tables.cpp"
