#include "image/tiff_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "core/exception.h"
#include "image/grey_conversion.h"
#include "image/tiff_library.h"
#include "io/scanner.h"

namespace varlo {

namespace {

const TiffLibrary &lib() { return TiffLibrary::get(); }

// Strip and tile buffers, directories and tag arrays: libtiff refuses any single block larger
// than this, so a header claiming a huge strip costs nothing.
constexpr tmsize_t kMaxLibtiffBlock = 256 * 1024 * 1024;

// What a directory says of its page.
struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
           orientation = ORIENTATION_TOPLEFT, compression = COMPRESSION_NONE;
  bool havePhotometric = false;
};

}  // namespace

struct TiffLoader::State {
  Scanner *scanner = nullptr;
  TIFF *tiff = nullptr;
  // The first error libtiff reported since the last reset: later ones only restate it.
  char error[512] = {};
  // Set by a warning that means the pixels of the page are wrong (see onWarning).
  bool damaged = false;
  // The number of pages, once counted.
  int pages = 0;

  void resetError() {
    error[0] = '\0';
    damaged = false;
  }
  void readPlainly(TIFF *tiff, const Layout &l, int page, Image &decoded);
  const char *reason() const { return error[0] != '\0' ? error : "unknown libtiff failure"; }

  static State *of(thandle_t handle) { return static_cast<State *>(handle); }

  // libtiff's stream procedures over the scanner. Failures are returned as libtiff expects:
  // no exception may cross its C frames.
  static tmsize_t read(thandle_t handle, void *buffer, tmsize_t size) {
    Scanner &scanner = *of(handle)->scanner;
    try {
      const tmsize_t count = std::min<tmsize_t>(size, scanner.length() - scanner.tell());
      if (count <= 0) return 0;
      scanner.read(static_cast<int>(count), buffer);
      return count;
    } catch (const std::exception &) {
      return -1;
    }
  }
  static tmsize_t write(thandle_t, void *, tmsize_t) { return -1; }
  static toff_t seek(thandle_t handle, toff_t offset, int whence) {
    Scanner &scanner = *of(handle)->scanner;
    try {
      long long base = whence == SEEK_CUR   ? scanner.tell()
                       : whence == SEEK_END ? scanner.length()
                                            : 0;
      // libtiff passes a signed offset through its unsigned type for SEEK_CUR and SEEK_END.
      const long long target = base + static_cast<long long>(static_cast<int64_t>(offset));
      if (target < 0 || target > scanner.length()) return static_cast<toff_t>(-1);
      scanner.seek(static_cast<int>(target), SEEK_SET);
      return static_cast<toff_t>(target);
    } catch (const std::exception &) {
      return static_cast<toff_t>(-1);
    }
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t handle) {
    try {
      return static_cast<toff_t>(of(handle)->scanner->length());
    } catch (const std::exception &) {
      return 0;
    }
  }
  static int map(thandle_t, void **, toff_t *) { return 0; }
  static void unmap(thandle_t, void *, toff_t) {}

  // Handlers of this one file, in place of libtiff's process-wide ones that print to the host's
  // standard error. Returning 1 tells libtiff the message was handled.
  static int onError(TIFF *, void *user, const char *module, const char *format, va_list args) {
    State *state = static_cast<State *>(user);
    if (state->error[0] != '\0') return 1;
    int used = std::snprintf(state->error, sizeof state->error, "%s: ", module ? module : "TIFF");
    if (used < 0 || used >= static_cast<int>(sizeof state->error)) used = 0;
    std::vsnprintf(state->error + used, sizeof state->error - static_cast<size_t>(used), format,
                   args);
    return 1;
  }
  // Most warnings are harmless (unknown tags, odd but readable values). A fax page whose data
  // ends early or whose lines have the wrong length only warns, and libtiff fills the rest with
  // white: that page is damaged and fails like a truncated strip.
  static int onWarning(TIFF *, void *user, const char *module, const char *format, va_list args) {
    State *state = static_cast<State *>(user);
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::strstr(text, "Premature EOF") != nullptr ||
        std::strstr(text, "Premature EOL") != nullptr ||
        std::strstr(text, "Line length mismatch") != nullptr) {
      if (!state->damaged && state->error[0] == '\0')
        std::snprintf(state->error, sizeof state->error, "%s: %s", module ? module : "TIFF", text);
      state->damaged = true;
    }
    return 1;
  }
};

namespace {

Layout readLayout(TIFF *tiff) {
  Layout l;
  lib().getField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
  lib().getField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
  lib().getFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
  lib().getFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
  lib().getFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
  lib().getFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &l.orientation);
  lib().getFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
  l.havePhotometric = lib().getField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric) != 0;
  return l;
}

// Sample `x` of a row of `bits`-bit samples, most significant bits first as libtiff delivers
// them whatever the file's fill order.
unsigned sampleAt(const unsigned char *row, uint32_t x, int bits) {
  if (bits == 8) return row[x];
  if (bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + 2 * static_cast<size_t>(x), sizeof v);
    return v;
  }
  const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
  return (row[bit >> 3] >> (8 - bits - static_cast<int>(bit & 7))) & ((1u << bits) - 1);
}

unsigned char scaledGrey(unsigned v, int bits) {
  // As for 16-bit PNG samples: v / 65535 * 255, truncated.
  if (bits == 16) return static_cast<unsigned char>(v / 65535.0 * 255.0);
  return static_cast<unsigned char>(v * 255u / ((1u << bits) - 1));
}

// The layouts converted here, row by row from strips or tiles: one sample of grey or palette,
// or 8-bit RGB, top row first. Everything else goes through libtiff's RGBA interface.
bool readsPlainly(TIFF *tiff, const Layout &l) {
  if (!l.havePhotometric || l.orientation != ORIENTATION_TOPLEFT) return false;
  const int b = l.bitsPerSample;
  // Tiles must start on whole bytes of a row.
  if (lib().isTiled(tiff)) {
    uint32_t tileWidth = 0;
    lib().getField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    if (tileWidth == 0 ||
        (static_cast<unsigned long long>(tileWidth) * l.samplesPerPixel * b) % 8 != 0)
      return false;
  }
  switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      return l.samplesPerPixel == 1 && (b == 1 || b == 2 || b == 4 || b == 8 || b == 16);
    case PHOTOMETRIC_PALETTE:
      return l.samplesPerPixel == 1 && (b == 1 || b == 2 || b == 4 || b == 8);
    case PHOTOMETRIC_RGB:
      return l.samplesPerPixel == 3 && b == 8 && l.planar == PLANARCONFIG_CONTIG &&
             l.compression != COMPRESSION_JPEG;
    default:
      return false;
  }
}

// The palette as 8-bit colours.
void readPalette(TIFF *tiff, int bits, int page, unsigned char (&palette)[256][3]) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!lib().getField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
    throw IOException("TIFF page %d: palette image without a colour map", page);
  const int entries = 1 << bits;
  // Old writers put 8-bit values into the 16-bit map; libtiff's own reader guesses alike.
  bool eightBit = true;
  for (int i = 0; i < entries; i++)
    if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) eightBit = false;
  const int shift = eightBit ? 0 : 8;
  for (int i = 0; i < entries; i++) {
    palette[i][0] = static_cast<unsigned char>(red[i] >> shift);
    palette[i][1] = static_cast<unsigned char>(green[i] >> shift);
    palette[i][2] = static_cast<unsigned char>(blue[i] >> shift);
  }
}

}  // namespace

// Decodes a page of a layout that readsPlainly accepts: strips through the scanline interface,
// tiles one by one into a band of full rows.
void TiffLoader::State::readPlainly(TIFF *tiff, const Layout &l, int page, Image &decoded) {
  const int bits = l.bitsPerSample;
  const unsigned long long rowBits =
      static_cast<unsigned long long>(l.width) * l.samplesPerPixel * bits;
  const size_t rowBytes = static_cast<size_t>((rowBits + 7) / 8);
  unsigned char palette[256][3] = {};
  if (l.photometric == PHOTOMETRIC_PALETTE) readPalette(tiff, bits, page, palette);
  auto convert = [&](const unsigned char *row, unsigned char *target) {
    for (uint32_t x = 0; x < l.width; x++) {
      switch (l.photometric) {
        case PHOTOMETRIC_MINISBLACK:
          target[x] = scaledGrey(sampleAt(row, x, bits), bits);
          break;
        case PHOTOMETRIC_MINISWHITE:
          target[x] = static_cast<unsigned char>(255 - scaledGrey(sampleAt(row, x, bits), bits));
          break;
        case PHOTOMETRIC_PALETTE: {
          const unsigned char *c = palette[sampleAt(row, x, bits)];
          target[x] = lumaOf(c[0], c[1], c[2]);
          break;
        }
        default: {
          const unsigned char *p = row + 3 * static_cast<size_t>(x);
          target[x] = lumaOf(p[0], p[1], p[2]);
        }
      }
    }
  };
  auto check = [&](bool ok, uint32_t y) {
    if (!ok || damaged)
      throw IOException("TIFF page %d, row %lu: %s", page, static_cast<unsigned long>(y), reason());
  };
  const int width = static_cast<int>(l.width);
  if (!lib().isTiled(tiff)) {
    const tmsize_t scanline = lib().scanlineSize(tiff);
    if (scanline <= 0 || static_cast<size_t>(scanline) < rowBytes)
      throw IOException("TIFF page %d: bad row size: %s", page, reason());
    std::vector<unsigned char> row(static_cast<size_t>(scanline));
    decoded.init(width, static_cast<int>(l.height));
    for (uint32_t y = 0; y < l.height; y++) {
      check(lib().readScanline(tiff, row.data(), y, 0) >= 0, y);
      convert(row.data(), decoded.pixels() + static_cast<size_t>(y) * l.width);
    }
    return;
  }
  uint32_t tileWidth = 0, tileHeight = 0;
  lib().getField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
  lib().getField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
  const tmsize_t tileBytes = lib().tileSize(tiff);
  const tmsize_t tileRowBytes = lib().tileRowSize(tiff);
  if (tileHeight == 0 || tileBytes <= 0 || tileBytes > kMaxLibtiffBlock || tileRowBytes <= 0 ||
      static_cast<unsigned long long>(tileRowBytes) * tileHeight >
          static_cast<unsigned long long>(tileBytes))
    throw IOException("TIFF page %d: bad tile size: %s", page, reason());
  const uint32_t bandRows = std::min(tileHeight, l.height);
  std::vector<unsigned char> tile(static_cast<size_t>(tileBytes));
  std::vector<unsigned char> band(rowBytes * bandRows);
  decoded.init(width, static_cast<int>(l.height));
  for (uint32_t top = 0; top < l.height; top += tileHeight) {
    const uint32_t rows = std::min(tileHeight, l.height - top);
    for (uint32_t left = 0; left < l.width; left += tileWidth) {
      check(lib().readTile(tiff, tile.data(), left, top, 0, 0) >= 0, top);
      const size_t offset =
          static_cast<size_t>(static_cast<unsigned long long>(left) * l.samplesPerPixel * bits / 8);
      const size_t count = std::min(static_cast<size_t>(tileRowBytes), rowBytes - offset);
      for (uint32_t r = 0; r < rows; r++)
        std::memcpy(band.data() + r * rowBytes + offset,
                    tile.data() + r * static_cast<size_t>(tileRowBytes), count);
      if (tileWidth >= l.width - left) break;
    }
    for (uint32_t r = 0; r < rows; r++)
      convert(band.data() + r * rowBytes,
              decoded.pixels() + static_cast<size_t>(top + r) * l.width);
    if (tileHeight >= l.height - top) break;
  }
}

TiffLoader::TiffLoader(Scanner &scanner) : _state(new State()) {
  _state->scanner = &scanner;
  scanner.seek(0, SEEK_SET);
  TIFFOpenOptions *options = lib().openOptionsAlloc();
  if (options == nullptr) throw OutOfMemoryException("TIFF: cannot allocate the open options");
  lib().openOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffBlock);
  lib().openOptionsSetErrorHandlerExtR(options, &State::onError, _state.get());
  lib().openOptionsSetWarningHandlerExtR(options, &State::onWarning, _state.get());
  // "m": no memory mapping, every byte comes through the scanner.
  _state->tiff =
      lib().clientOpenExt("TIFF", "rm", _state.get(), &State::read, &State::write, &State::seek,
                          &State::close, &State::size, &State::map, &State::unmap, options);
  lib().openOptionsFree(options);
  if (_state->tiff == nullptr) throw IOException("TIFF: %s", _state->reason());
}

TiffLoader::~TiffLoader() {
  if (_state->tiff != nullptr) lib().close(_state->tiff);
}

int TiffLoader::pageCount() {
  // Counting walks the chain of directories: once per file.
  if (_state->pages == 0) {
    const tdir_t count = lib().numberOfDirectories(_state->tiff);
    _state->pages = count < 1 ? 1 : static_cast<int>(std::min<tdir_t>(count, INT32_MAX));
  }
  return _state->pages;
}

void TiffLoader::loadPage(int page, Image &image) {
  if (image.isInit()) throw LogicException("Initialization of uncleared image");
  TIFF *tiff = _state->tiff;
  const int pages = pageCount();
  if (page < 0 || page >= pages)
    throw IOException("TIFF page %d does not exist: the file has %d page%s", page, pages,
                      pages == 1 ? "" : "s");
  _state->resetError();
  if (!lib().setDirectory(tiff, static_cast<tdir_t>(page)))
    throw IOException("TIFF page %d: %s", page, _state->reason());
  const Layout l = readLayout(tiff);
  // Both sides are 32-bit unsigned: their product fits 64 bits unsigned only.
  if (l.width == 0 || l.height == 0 ||
      static_cast<unsigned long long>(l.width) * l.height >
          static_cast<unsigned long long>(Image::kMaxPixels))
    throw IOException(
        "TIFF page %d of %lu x %lu pixels is empty or larger than the limit of %lld pixels", page,
        static_cast<unsigned long>(l.width), static_cast<unsigned long>(l.height),
        Image::kMaxPixels);
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);

  Image decoded;
  if (readsPlainly(tiff, l)) {
    _state->readPlainly(tiff, l, page, decoded);
  } else {
    char why[1024] = {};
    if (!lib().rgbaImageOK(tiff, why))
      throw IOException("TIFF page %d: layout not supported: %s", page, why);
    // The whole page as 32-bit pixels: at most 4 * Image::kMaxPixels bytes, checked above.
    std::vector<uint32_t> raster(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!lib().readRGBAImageOriented(tiff, l.width, l.height, raster.data(), ORIENTATION_TOPLEFT,
                                     1))
      throw IOException("TIFF page %d: %s", page, _state->reason());
    decoded.init(width, height);
    for (size_t i = 0; i < raster.size(); i++) {
      const uint32_t p = raster[i];
      // Colours come premultiplied by their alpha: over white paper, the rest is white.
      const int grey =
          lumaOf(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)) + 255 - static_cast<int>(TIFFGetA(p));
      decoded[static_cast<int>(i)] = static_cast<unsigned char>(std::min(255, grey));
    }
  }
  std::swap(image, decoded);
}

}  // namespace varlo
