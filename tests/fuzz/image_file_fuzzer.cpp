// Decodes arbitrary bytes as a page of any format: PNG, JPEG, TIFF (its first pages) and PNM
// through the library's content-sniffing load, PDF through the command line's PDF renderer (the
// source of its module, linked in). A decoded page must have a legal size and defined pixels; a
// failure must come with a message.

#include <cstring>

#include "core/exception.h"
#include "fuzz_check.h"
#include "image/image.h"
#include "image/image_file.h"
#include "io/scanner.h"
#include "pages.h"
#include "pdf_renderer.h"

namespace {

// Enough pages to reach the directory walk of a multi-page TIFF without decoding hundreds.
constexpr int kMaxPages = 4;
// PDF pages are rendered at the lowest resolution: the size checks are the same, the work less.
constexpr int kPdfDpi = varlo_tool::kMinDpi;

void checkPage(const varlo::Image &image) {
  VARLO_FUZZ_CHECK(image.isInit());
  VARLO_FUZZ_CHECK(image.getWidth() > 0 && image.getHeight() > 0);
  VARLO_FUZZ_CHECK(static_cast<long long>(image.getWidth()) * image.getHeight() <=
                   varlo::Image::kMaxPixels);
  // Reading every pixel lets the sanitizers see one that was never written.
  unsigned sum = 0;
  const size_t n = static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight());
  for (size_t i = 0; i < n; i++) sum += image.pixels()[i];
  VARLO_FUZZ_CHECK(sum <= 255u * n);
}

struct Rendering {
  int pages = 0;
};

// A rendered PDF page must come in order, with a legal size and defined pixels.
int checkPdfPage(void *context, int page, const unsigned char *grey, int width, int height) {
  Rendering &rendering = *static_cast<Rendering *>(context);
  VARLO_FUZZ_CHECK(page == rendering.pages + 1);
  VARLO_FUZZ_CHECK(grey != nullptr && width > 0 && height > 0);
  VARLO_FUZZ_CHECK(static_cast<long long>(width) * height <= varlo::Image::kMaxPixels);
  unsigned sum = 0;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; i++) sum += grey[i];
  VARLO_FUZZ_CHECK(sum <= 255u * n);
  return ++rendering.pages < kMaxPages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) return 0;
  if (size >= 5 && std::memcmp(data, "%PDF-", 5) == 0) {
    Rendering rendering;
    VarloPdfFailure failure{};
    const int status = varloPdfRenderPages(data, size, kPdfDpi, varlo::Image::kMaxPixels,
                                           &checkPdfPage, &rendering, &failure);
    VARLO_FUZZ_CHECK(status == VARLO_PDF_DONE || status == VARLO_PDF_STOPPED ||
                     status == VARLO_PDF_FAILED);
    VARLO_FUZZ_CHECK(status != VARLO_PDF_STOPPED || rendering.pages == kMaxPages);
    if (status == VARLO_PDF_FAILED) {
      // The page that failed follows the last one rendered; 0 is the document, before any.
      VARLO_FUZZ_CHECK(failure.page == rendering.pages + 1 ||
                       (failure.page == 0 && rendering.pages == 0));
      VARLO_FUZZ_CHECK(failure.reason[0] != '\0' &&
                       std::memchr(failure.reason, '\0', sizeof failure.reason) != nullptr);
    }
    return 0;
  }
  int pages = 1;
  for (int page = 0; page < pages && page < kMaxPages; page++) {
    varlo::Image image;
    try {
      varlo::BufferScanner scanner(data, static_cast<int>(size));
      varlo::ImageFile::loadPage(scanner, page, image, &pages);
    } catch (const varlo::Exception &e) {
      VARLO_FUZZ_CHECK(std::strlen(e.what()) > 0);
      VARLO_FUZZ_CHECK(!image.isInit());
      continue;
    }
    VARLO_FUZZ_CHECK(pages >= 1);
    checkPage(image);
  }
  return 0;
}
