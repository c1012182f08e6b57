// Renders the 62 glyphs A-Z, a-z, 0-9 of a font file into a glyph sheet: one glyph per
// horizontal band, bands stacked top to bottom with blank rows between, so that the row-major
// order of the glyphs' first pixels is the glyph order and the dots of i and j come before their
// stems. Rendering is monochrome: the sheet holds ink 0 and paper 255 only, as the library's
// glyph-image loader takes ink to be exactly 0.
//
// Usage: varlo_render_glyph_sheet FONT_FILE PIXEL_SIZE OUTPUT_PNG
// Prints one line with the FreeType version and the measured cap height (rows of H).

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char kGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMargin = 4;
constexpr int kBandGap = 4;
constexpr unsigned char kInk = 0;
constexpr unsigned char kPaper = 255;

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> ink;  // 1 for ink, row-major

  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[x + y * width] != 0;
  }
};

// 8-connected components in row-major order of their first pixels; returns their first rows.
std::vector<int> componentTops(const Bitmap &b) {
  std::vector<int> label(b.ink.size(), 0), tops;
  for (int y = 0; y < b.height; y++)
    for (int x = 0; x < b.width; x++) {
      if (!b.at(x, y) || label[x + y * b.width] != 0) continue;
      tops.push_back(y);
      std::vector<int> work(1, x + y * b.width);
      label[work[0]] = 1;
      while (!work.empty()) {
        int i = work.back();
        work.pop_back();
        int cx = i % b.width, cy = i / b.width;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            int nx = cx + dx, ny = cy + dy;
            if (!b.at(nx, ny) || label[nx + ny * b.width] != 0) continue;
            label[nx + ny * b.width] = 1;
            work.push_back(nx + ny * b.width);
          }
      }
    }
  return tops;
}

Bitmap renderGlyph(FT_Face face, char c) {
  if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
    throw std::runtime_error(std::string("cannot render glyph ") + c);
  const FT_Bitmap &fb = face->glyph->bitmap;
  if (fb.pixel_mode != FT_PIXEL_MODE_MONO || fb.rows == 0 || fb.width == 0)
    throw std::runtime_error(std::string("no monochrome bitmap for glyph ") + c);
  Bitmap b;
  b.width = static_cast<int>(fb.width);
  b.height = static_cast<int>(fb.rows);
  b.ink.assign(static_cast<size_t>(b.width) * b.height, 0);
  const int pitch = fb.pitch < 0 ? -fb.pitch : fb.pitch;
  for (int y = 0; y < b.height; y++) {
    // A negative pitch stores the rows bottom up.
    const unsigned char *row = fb.buffer + (fb.pitch < 0 ? (b.height - 1 - y) : y) * pitch;
    for (int x = 0; x < b.width; x++)
      if (row[x / 8] & (0x80 >> (x % 8))) b.ink[x + y * b.width] = 1;
  }
  return b;
}

void writeGreyPng(const std::string &path, int width, int height,
                  const std::vector<unsigned char> &pixels) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

void run(const char *fontFile, int pixelSize, const char *output) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("cannot start FreeType");
  FT_Face face;
  if (FT_New_Face(library, fontFile, 0, &face) != 0)
    throw std::runtime_error(std::string("cannot open font ") + fontFile);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
    throw std::runtime_error("cannot set the pixel size");

  std::vector<Bitmap> glyphs;
  int sheetWidth = 0, sheetHeight = 2 * kMargin - kBandGap, capHeight = 0;
  for (const char *c = kGlyphs; *c != 0; c++) {
    Bitmap b = renderGlyph(face, *c);
    std::vector<int> tops = componentTops(b);
    // i and j are a dot above a stem; every other glyph must be one piece, or the sheet would
    // not hold the segments in glyph order.
    const size_t expected = (*c == 'i' || *c == 'j') ? 2 : 1;
    if (tops.size() != expected || (expected == 2 && tops[0] >= tops[1]))
      throw std::runtime_error(std::string("glyph ") + *c + " renders as " +
                               std::to_string(tops.size()) + " pieces");
    if (*c == 'H') capHeight = b.height;
    if (b.width + 2 * kMargin > sheetWidth) sheetWidth = b.width + 2 * kMargin;
    sheetHeight += b.height + kBandGap;
    glyphs.push_back(b);
  }

  std::vector<unsigned char> sheet(static_cast<size_t>(sheetWidth) * sheetHeight, kPaper);
  int top = kMargin;
  for (const Bitmap &b : glyphs) {
    for (int y = 0; y < b.height; y++)
      for (int x = 0; x < b.width; x++)
        if (b.at(x, y)) sheet[static_cast<size_t>(top + y) * sheetWidth + kMargin + x] = kInk;
    top += b.height + kBandGap;
  }
  writeGreyPng(output, sheetWidth, sheetHeight, sheet);

  FT_Int major, minor, patch;
  FT_Library_Version(library, &major, &minor, &patch);
  std::printf("FreeType %d.%d.%d, pixel size %d, cap height %d\n", major, minor, patch, pixelSize,
              capHeight);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FONT_FILE PIXEL_SIZE OUTPUT_PNG\n", argv[0]);
    return 2;
  }
  int pixelSize = std::atoi(argv[2]);
  if (pixelSize < 4 || pixelSize > 512) {
    std::fprintf(stderr, "pixel size %s out of range 4 to 512\n", argv[2]);
    return 2;
  }
  try {
    run(argv[1], pixelSize, argv[3]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
