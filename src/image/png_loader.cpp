#include "image/png_loader.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/exception.h"
#include "image/png_callback_state.h"
#include "image/png_error.h"
#include "io/scanner.h"

namespace varlo {

namespace {

constexpr int kSignatureSize = 8;
// libpng's own guards against absurd headers and ancillary-chunk bombs; the pixel count is
// checked against Image::kMaxPixels as well.
constexpr png_uint_32 kMaxDimension = 1 << 15;
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 kMaxCachedChunks = 1000;

// Luma weights, kept at single precision: promoted to double their sum is slightly above 1, so
// a grey triple (g, g, g) converts back to exactly g.
constexpr float kRed = 0.299f;
constexpr float kGreen = 0.587f;
constexpr float kBlue = 0.114f;

// Plain data shared with the libpng callbacks (see PngCallbackState).
struct ReadState {
  PngCallbackState callbacks;
  Scanner *scanner;
};

// The decoded rows, allocated with malloc so that a jump can leave them to be freed by hand.
struct Decoded {
  unsigned char *data;
  size_t rowBytes;
  png_uint_32 width;
  png_uint_32 height;
  int colorType;
  int bitDepth;
};

// libpng sizes the buffer of an ancillary chunk by the chunk's own length field before reading
// it, so a few bytes claiming a 2 GiB text chunk would cost a 2 GiB allocation. Refusing large
// blocks makes libpng skip such a chunk (and fail on a truncated file) instead.
png_voidp limitedMalloc(png_structp, png_alloc_size_t size) {
  if (size > kMaxChunkBytes) return nullptr;
  return std::malloc(size);
}

void plainFree(png_structp, png_voidp block) { std::free(block); }

void readBytes(png_structp png, png_bytep data, png_size_t length) {
  ReadState *state = static_cast<ReadState *>(png_get_io_ptr(png));
  state->callbacks.runStream(png, [&] {
    if (length > static_cast<png_size_t>(INT_MAX)) throw IOException("PNG read request too large");
    state->scanner->read(static_cast<int>(length), data);
  });
}

// Ok on success, when `out.data` holds height rows of rowBytes bytes, to be freed with std::free;
// otherwise the caller raises the failure, with state.callbacks.error as its reason.
enum class DecodeResult { Ok, NoReadStruct, NoInfoStruct, Failed, TooLarge };

DecodeResult decode(ReadState *state, Decoded *out) {
  png_structp png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state->callbacks, &PngCallbackState::onError,
                               &PngCallbackState::onWarning, nullptr, &limitedMalloc, &plainFree);
  if (png == nullptr) return DecodeResult::NoReadStruct;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return DecodeResult::NoInfoStruct;
  }
  png_bytep *volatile rows = nullptr;
  unsigned char *volatile data = nullptr;
  volatile DecodeResult result = DecodeResult::Failed;
  if (setjmp(png_jmpbuf(png)) != 0) {
    std::free(rows);
    std::free(data);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  png_set_read_fn(png, state, &readBytes);
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_read_info(png, info);

  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 ||
      static_cast<unsigned long long>(width) * height >
          static_cast<unsigned long long>(Image::kMaxPixels)) {
    std::snprintf(state->callbacks.error, PngCallbackState::kTextSize, "%lu x %lu",
                  static_cast<unsigned long>(width), static_cast<unsigned long>(height));
    result = DecodeResult::TooLarge;
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  int colorType = png_get_color_type(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  // Only plain 16-bit grey has its own conversion; every other 16-bit layout is reduced to 8
  // bits per sample first.
  if (bitDepth == 16 && (colorType != PNG_COLOR_TYPE_GRAY || transparency)) png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  size_t rowBytes = png_get_rowbytes(png, info);
  rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * height));
  data = static_cast<unsigned char *>(std::malloc(rowBytes * height));
  if (rows == nullptr || data == nullptr) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; y++) rows[y] = data + rowBytes * y;
  png_read_image(png, rows);

  out->data = data;
  out->rowBytes = rowBytes;
  out->width = width;
  out->height = height;
  out->colorType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return DecodeResult::Ok;
}

unsigned char luma(double r, double g, double b) {
  return static_cast<unsigned char>(static_cast<double>(kRed) * r +
                                    static_cast<double>(kGreen) * g +
                                    static_cast<double>(kBlue) * b);
}

// The colour composited over white paper.
unsigned char overWhite(double grey, double alpha) {
  double a = alpha / 255.0;
  return static_cast<unsigned char>(grey * a + (1.0 - a) * 255.0);
}

unsigned char lumaOverWhite(double r, double g, double b, double alpha) {
  double a = alpha / 255.0;
  double y = static_cast<double>(kRed) * r + static_cast<double>(kGreen) * g +
             static_cast<double>(kBlue) * b;
  return static_cast<unsigned char>(y * a + (1.0 - a) * 255.0);
}

// Runs of one colour are common (paper above all), so each row keeps the last colour it
// converted and reuses its grey for the same bytes.
template <int kChannels, typename Grey>
void convertRows(const Decoded &d, Image &image, Grey grey) {
  const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
  for (int y = 0; y < h; y++) {
    const unsigned char *row = d.data + d.rowBytes * static_cast<size_t>(y);
    unsigned char *target = image.pixels() + static_cast<size_t>(y) * w;
    const unsigned char *last = nullptr;
    unsigned char lastGrey = 0;
    for (int x = 0; x < w; x++) {
      const unsigned char *pixel = row + kChannels * x;
      if (last == nullptr || std::memcmp(pixel, last, kChannels) != 0) {
        last = pixel;
        lastGrey = grey(pixel);
      }
      target[x] = lastGrey;
    }
  }
}

void convert(const Decoded &d, Image &image) {
  image.init(static_cast<int>(d.width), static_cast<int>(d.height));
  const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
  switch (d.colorType) {
    case PNG_COLOR_TYPE_GRAY:
      if (d.bitDepth == 16) {
        convertRows<2>(d, image, [](const unsigned char *p) {
          double v = p[0] * 256.0 + p[1];
          return static_cast<unsigned char>(v / 65535.0 * 255.0);
        });
      } else {
        for (int y = 0; y < h; y++)
          std::memcpy(image.pixels() + static_cast<size_t>(y) * w,
                      d.data + d.rowBytes * static_cast<size_t>(y), static_cast<size_t>(w));
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      convertRows<2>(d, image, [](const unsigned char *p) { return overWhite(p[0], p[1]); });
      break;
    case PNG_COLOR_TYPE_RGB:
      convertRows<3>(d, image, [](const unsigned char *p) { return luma(p[0], p[1], p[2]); });
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      convertRows<4>(d, image,
                     [](const unsigned char *p) { return lumaOverWhite(p[0], p[1], p[2], p[3]); });
      break;
    default:
      raisePngError("unsupported colour layout %d", d.colorType);
  }
}

}  // namespace

PngLoader::PngLoader(Scanner &scanner) : _scanner(scanner) {
  unsigned char signature[kSignatureSize];
  _scanner.read(kSignatureSize, signature);
  if (png_sig_cmp(signature, 0, kSignatureSize) != 0 || _scanner.isEOF())
    throw LogicException("File is not in PNG format");
  _scanner.seek(0, SEEK_SET);
}

void PngLoader::loadImage(Image &image) {
  ReadState state;
  state.scanner = &_scanner;
  Decoded decoded{};
  DecodeResult result = decode(&state, &decoded);
  switch (result) {
    case DecodeResult::Ok:
      break;
    case DecodeResult::NoReadStruct:
      throw Exception("Error creating png read struct");
    case DecodeResult::NoInfoStruct:
      throw Exception("Error creating png info struct");
    case DecodeResult::TooLarge:
      raisePngError("image of %s pixels is empty or larger than the limit of %lld pixels",
                    state.callbacks.error, Image::kMaxPixels);
    case DecodeResult::Failed:
      raisePngError("%s", state.callbacks.error);
  }
  std::unique_ptr<unsigned char, void (*)(void *)> data(decoded.data, &std::free);
  convert(decoded, image);
}

}  // namespace varlo
