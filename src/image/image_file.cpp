/*
 * Picks a decoder from the leading bytes of the data and lets it fill the caller's image. loadPage
 * runs detect first, which rewinds the scanner so that the chosen loader starts at byte 0. TIFF
 * takes its own path because it can hold several pages; the other decodable formats accept page 0
 * only.
 */
#include "image/image_file.h"

#include <cstdio>
#include <cstring>

#include "core/exception.h"
#include "image/jpeg_loader.h"
#include "image/png_loader.h"
#include "image/pnm_loader.h"
#include "image/tiff_loader.h"
#include "io/scanner.h"

namespace varlo {

namespace {

constexpr int kMagicSize = 8;

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

ImageFormat ImageFile::detect(Scanner &scanner) {
  unsigned char m[kMagicSize] = {};
  scanner.seek(0, SEEK_SET);
  // Caps the read at the length of the data. Each test below also checks n, so a 2-byte file ends
  // as Unknown.
  const int n = scanner.length() < kMagicSize ? scanner.length() : kMagicSize;
  if (n > 0) scanner.read(n, m);
  scanner.seek(0, SEEK_SET);
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(m, kPng, 8) == 0) return ImageFormat::Png;
  if (n >= 3 && m[0] == 0xFF && m[1] == 0xD8 && m[2] == 0xFF) return ImageFormat::Jpeg;
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  if (n >= 4 && ((m[0] == 'I' && m[1] == 'I' && (m[2] == 42 || m[2] == 43) && m[3] == 0) ||
                 (m[0] == 'M' && m[1] == 'M' && m[2] == 0 && (m[3] == 42 || m[3] == 43))))
    return ImageFormat::Tiff;
  // The whitespace test keeps data starting with P10 from passing as PNM.
  if (n >= 3 && m[0] == 'P' && m[1] >= '1' && m[1] <= '6' && isSpace(m[2])) return ImageFormat::Pnm;
  if (n >= 5 && std::memcmp(m, "%PDF-", 5) == 0) return ImageFormat::Pdf;
  return ImageFormat::Unknown;
}

const char *ImageFile::name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Tiff:
      return "TIFF";
    case ImageFormat::Pnm:
      return "PNM";
    case ImageFormat::Pdf:
      return "PDF";
    default:
      return "unknown";
  }
}

void ImageFile::loadPage(Scanner &scanner, int page, Image &image, int *pageCount) {
  if (image.isInit()) throw LogicException("Initialization of uncleared image");
  const ImageFormat format = detect(scanner);
  if (format == ImageFormat::Unknown)
    throw IOException("Unknown image format: the data is not PNG, JPEG, TIFF or PNM");
  if (format == ImageFormat::Pdf)
    throw IOException("A PDF document is not an image: render its pages first");
  if (format == ImageFormat::Tiff) {
    TiffLoader tiff(scanner);
    const int pages = tiff.pageCount();
    tiff.loadPage(page, image);
    // Written only after the page has decoded, so a throw leaves the caller's count unchanged.
    if (pageCount != nullptr) *pageCount = pages;
    return;
  }
  // Negative pages are refused here too, and page 1 of a PNG fails before any loader is created.
  if (page != 0)
    throw IOException("Page %d does not exist: a %s file has one page", page, name(format));
  // Unknown, PDF and TIFF have already left the method, so exactly one of these three tests holds.
  if (format == ImageFormat::Png) PngLoader(scanner).loadImage(image);
  if (format == ImageFormat::Jpeg) JpegLoader(scanner).loadImage(image);
  if (format == ImageFormat::Pnm) PnmLoader(scanner).loadImage(image);
  if (pageCount != nullptr) *pageCount = 1;
}

}  // namespace varlo
