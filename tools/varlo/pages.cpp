#include "pages.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "varlo_c.h"

namespace varlo_tool {

namespace {

// The library's own limit (Image::kMaxPixels), checked here before poppler allocates a page.
constexpr double kMaxPagePixels = 40000000;
constexpr double kPointsPerInch = 72;

void ignore(const std::string &, void *) {}

// Reads at most `limit` bytes of the file; false when it cannot be read or is larger than a
// buffer the library takes (INT_MAX bytes) and `limit` asks for all of it.
}  // namespace

bool readStream(std::FILE *in, std::vector<char> &bytes) {
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    if (bytes.size() + n > static_cast<size_t>(INT_MAX)) return false;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return !std::ferror(in);
}

namespace {

// Reads at most `limit` bytes of the file; false when it cannot be read or is larger than a
// buffer the library takes (INT_MAX bytes) and `limit` asks for all of it.
bool readFile(const std::string &path, std::vector<char> &bytes, size_t limit) {
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  long size = -1;
  if (std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
  bool ok = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0 &&
            (static_cast<unsigned long>(size) <= static_cast<unsigned long>(INT_MAX) ||
             limit < static_cast<size_t>(INT_MAX));
  if (ok) {
    bytes.resize(std::min(limit, static_cast<size_t>(size)));
    ok = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  }
  std::fclose(in);
  return ok;
}

bool looksLikePdf(const std::vector<char> &head) {
  return head.size() >= 5 && std::memcmp(head.data(), "%PDF-", 5) == 0;
}

std::string lastError(const std::string &what) { return what + ": " + varloGetLastError(); }

// Reads the structures of the session's page and hands them on.
bool readPage(const std::string &file, int page, const StructureSink &sink, std::string &error) {
  char where[64];
  std::snprintf(where, sizeof where, "page %d", page);
  if (!varloRecognizeAll()) {
    error = lastError(file + ", " + where);
    return false;
  }
  int count = 0;
  varloGetStructureCount(&count);
  for (int i = 0; i < count; i++) {
    StructureRecord record;
    record.file = file;
    record.page = page;
    record.structure = i + 1;
    char *text = nullptr;
    int length = 0;
    if (!varloSelectStructure(i) ||
        !varloGetStructureBox(&record.x, &record.y, &record.width, &record.height) ||
        !varloGetConfidence(&record.confidence) || !varloSaveMolToBuffer(&text, &length)) {
      error = lastError(file + ", " + where);
      return false;
    }
    // The buffer holds the molfile without its final line feed; `length` counts the zero.
    record.molfile.assign(text, static_cast<size_t>(length - 1));
    record.molfile += '\n';
    varloFreeMolBuffer(text);
    if (varloGetDiagnostics(&text, &length)) {
      record.diagnostics.assign(text, static_cast<size_t>(length - 1));
      varloFreeMolBuffer(text);
    }
    sink(record);
  }
  return true;
}

bool readPdf(const std::string &file, const std::vector<char> &bytes, int dpi,
             const StructureSink &sink, std::string &error) {
  return renderPdfPages(
      bytes, file, dpi,
      [&](int page, const std::vector<unsigned char> &grey, int width, int height) {
        if (!varloLoadGreyscaleRawImage(grey.data(), width, height)) {
          error = lastError(file + ", page " + std::to_string(page));
          return false;
        }
        return readPage(file, page, sink, error);
      },
      error);
}

// Pages of an image file or buffer, as many as the library finds in it.
bool readImage(const std::string &file, const std::vector<char> *bytes, const StructureSink &sink,
               std::string &error) {
  for (int page = 0, pages = 1; page < pages; page++) {
    const int loaded =
        bytes == nullptr
            ? varloLoadImageFromFile(file.c_str(), page)
            : varloLoadImageFromBuffer(reinterpret_cast<const unsigned char *>(bytes->data()),
                                       static_cast<int>(bytes->size()), page);
    if (!loaded || !varloGetPageCount(&pages)) {
      error = lastError(file);
      return false;
    }
    if (!readPage(file, page + 1, sink, error)) return false;
  }
  return true;
}

}  // namespace

bool renderPdfPages(const std::vector<char> &bytes, const std::string &name, int dpi,
                    const PageSink &sink, std::string &error) {
  if (dpi < kMinDpi || dpi > kMaxDpi) {
    error = "resolution must be from " + std::to_string(kMinDpi) + " to " +
            std::to_string(kMaxDpi) + " dpi";
    return false;
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = name + ": the PDF document is too large";
    return false;
  }
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!document) {
    error = name + ": not a PDF document poppler can read";
    return false;
  }
  if (document->is_locked()) {
    error = name + ": the PDF document is encrypted";
    return false;
  }
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hints(poppler::page_renderer::antialiasing |
                            poppler::page_renderer::text_antialiasing);
  const int pages = document->pages();
  for (int i = 0; i < pages; i++) {
    char where[96];
    std::snprintf(where, sizeof where, "%s, page %d", name.c_str(), i + 1);
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) {
      error = std::string(where) + ": poppler cannot open the page";
      return false;
    }
    const poppler::rectf box = page->page_rect();
    const double width = std::ceil(box.width() / kPointsPerInch * dpi);
    const double height = std::ceil(box.height() / kPointsPerInch * dpi);
    if (!(width >= 1 && height >= 1 && width * height <= kMaxPagePixels)) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "%s: at %d dpi the page would be %.0f x %.0f pixels, beyond the limit of %.0f",
                    where, dpi, width, height, kMaxPagePixels);
      error = text;
      return false;
    }
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    // A rotated page comes out turned, with the same number of pixels.
    if (!image.is_valid() || image.format() != poppler::image::format_gray8 || image.width() <= 0 ||
        image.height() <= 0 ||
        static_cast<double>(image.width()) * image.height() > kMaxPagePixels + width + height + 1) {
      error = std::string(where) + ": poppler cannot render the page";
      return false;
    }
    // Rows of the rendered page may be padded: copied into one grey buffer without gaps.
    const int w = image.width(), h = image.height(), stride = image.bytes_per_row();
    if (stride < w) {
      error = std::string(where) + ": poppler rendered rows shorter than the page";
      return false;
    }
    std::vector<unsigned char> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; y++)
      std::memcpy(grey.data() + static_cast<size_t>(y) * w,
                  image.const_data() + static_cast<size_t>(y) * stride, static_cast<size_t>(w));
    if (!sink(i + 1, grey, w, h)) return false;
  }
  return true;
}

void quietPoppler() { poppler::set_debug_error_function(&ignore, nullptr); }

bool readAllStructures(const std::string &input, int dpi, const StructureSink &sink,
                       std::string &error) {
  if (dpi < kMinDpi || dpi > kMaxDpi) {
    error = "resolution must be from " + std::to_string(kMinDpi) + " to " +
            std::to_string(kMaxDpi) + " dpi";
    return false;
  }
  std::vector<char> bytes;
  if (input == "-") {
    if (!readStream(stdin, bytes)) {
      error = "cannot read standard input";
      return false;
    }
    static const char kNothing = 0;
    if (bytes.empty()) bytes.push_back(kNothing);
    return looksLikePdf(bytes) ? readPdf(input, bytes, dpi, sink, error)
                               : readImage(input, &bytes, sink, error);
  }
  std::vector<char> head;
  if (readFile(input, head, 8) && looksLikePdf(head)) {
    if (!readFile(input, bytes, static_cast<size_t>(INT_MAX))) {
      error = input + ": cannot read the file";
      return false;
    }
    return readPdf(input, bytes, dpi, sink, error);
  }
  // Everything else goes to the library, which tells the format (or why it cannot) itself.
  return readImage(input, nullptr, sink, error);
}

}  // namespace varlo_tool
