#include "pdf_renderer.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr double kPointsPerInch = 72;

void ignore(const std::string &, void *) {}

// poppler sets up a colour profile that all documents share, without a lock, when it draws the
// first page of the process: threads drawing their first pages at once each set it up, and the
// profiles they replace are freed twice (batches of PDFs read by several workers crashed so).
// Until a page has been drawn, pages are drawn one at a time.
std::mutex firstPageLock;
std::atomic<bool> pageDrawn{false};

poppler::image drawPage(const poppler::page_renderer &renderer, const poppler::page *page,
                        int dpi) {
  if (pageDrawn.load(std::memory_order_acquire)) return renderer.render_page(page, dpi, dpi);
  const std::lock_guard<std::mutex> alone(firstPageLock);
  poppler::image image = renderer.render_page(page, dpi, dpi);
  if (image.is_valid()) pageDrawn.store(true, std::memory_order_release);
  return image;
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((format(printf, 3, 4)))
#endif
int fail(VarloPdfFailure *failure, int page, const char *format, ...) {
  failure->page = page;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(failure->reason, sizeof failure->reason, format, arguments);
  va_end(arguments);
  return VARLO_PDF_FAILED;
}

// `page` follows the page being rendered, so that a failure thrown from poppler names it.
int renderPages(const char *bytes, int size, int dpi, long long maxPixels,
                VarloPdfPageCallback onPage, void *context, VarloPdfFailure *failure, int &page) {
  // poppler keeps pointing into `bytes`: the document must not outlive this call.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(bytes, size));
  if (!document) return fail(failure, 0, "not a PDF document poppler can read");
  if (document->is_locked()) return fail(failure, 0, "the PDF document is encrypted");
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hints(poppler::page_renderer::antialiasing |
                            poppler::page_renderer::text_antialiasing);
  const double limit = static_cast<double>(maxPixels);
  std::vector<unsigned char> packed;
  const int pages = document->pages();
  for (page = 1; page <= pages; page++) {
    std::unique_ptr<poppler::page> source(document->create_page(page - 1));
    if (!source) return fail(failure, page, "poppler cannot open the page");
    // The size comes from the document: checked before poppler allocates the page.
    const poppler::rectf box = source->page_rect();
    const double width = std::ceil(box.width() / kPointsPerInch * dpi);
    const double height = std::ceil(box.height() / kPointsPerInch * dpi);
    if (!(width >= 1 && height >= 1 && width * height <= limit))
      return fail(failure, page,
                  "at %d dpi the page would be %.0f x %.0f pixels, beyond the limit of %lld", dpi,
                  width, height, maxPixels);
    const poppler::image image = drawPage(renderer, source.get(), dpi);
    // A rotated page comes out turned, with the same number of pixels.
    if (!image.is_valid() || image.format() != poppler::image::format_gray8 || image.width() <= 0 ||
        image.height() <= 0 ||
        static_cast<double>(image.width()) * image.height() > limit + width + height + 1)
      return fail(failure, page, "poppler cannot render the page");
    const int w = image.width(), h = image.height(), stride = image.bytes_per_row();
    if (stride < w) return fail(failure, page, "poppler rendered rows shorter than the page");
    const unsigned char *grey = reinterpret_cast<const unsigned char *>(image.const_data());
    // Padded rows are packed into one buffer without gaps.
    if (stride != w) {
      packed.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int y = 0; y < h; y++)
        std::memcpy(packed.data() + static_cast<size_t>(y) * w,
                    grey + static_cast<size_t>(y) * stride, static_cast<size_t>(w));
      grey = packed.data();
    }
    if (!onPage(context, page, grey, w, h)) return VARLO_PDF_STOPPED;
  }
  return VARLO_PDF_DONE;
}

}  // namespace

extern "C" VARLO_PDF_API int varloPdfRenderPages(const void *bytes, size_t size, int dpi,
                                                 long long maxPixels, VarloPdfPageCallback onPage,
                                                 void *context, VarloPdfFailure *failure) {
  if (failure == nullptr) return VARLO_PDF_FAILED;
  if ((bytes == nullptr && size > 0) || onPage == nullptr)
    return fail(failure, 0, "no document or no callback");
  if (dpi < 1 || maxPixels < 1) return fail(failure, 0, "no resolution or no pixel limit");
  if (size == 0) return fail(failure, 0, "not a PDF document poppler can read");
  if (size > static_cast<size_t>(INT_MAX)) return fail(failure, 0, "the PDF document is too large");
  int page = 0;
  try {
    // Failures are reported through `failure`; poppler's own account of them would only
    // clutter standard error.
    static const bool quiet = (poppler::set_debug_error_function(&ignore, nullptr), true);
    (void)quiet;
    return renderPages(static_cast<const char *>(bytes), static_cast<int>(size), dpi, maxPixels,
                       onPage, context, failure, page);
  } catch (const std::exception &e) {
    return fail(failure, page, "poppler failed: %s", e.what());
  } catch (...) {
    return fail(failure, page, "poppler failed");
  }
}
