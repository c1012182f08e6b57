#include "pages.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "varlo_c.h"

namespace varlo_tool {

namespace {

// The library's own limit (Image::kMaxPixels), checked before a page is rendered.
constexpr long long kMaxPagePixels = 40000000;

// The renderer's page callback, which hands the page to a PageSink. What the sink throws is
// kept here and thrown again once the renderer has returned: it must not unwind through it.
struct PageCall {
  const PageSink &sink;
  std::exception_ptr thrown;
};

int onPage(void *context, int page, const unsigned char *grey, int width, int height) {
  PageCall &call = *static_cast<PageCall *>(context);
  try {
    return call.sink(page, grey, width, height) ? 1 : 0;
  } catch (...) {
    call.thrown = std::current_exception();
    return 0;
  }
}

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
      [&](int page, const unsigned char *grey, int width, int height) {
        if (!varloLoadGreyscaleRawImage(grey, width, height)) {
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
                    const PageSink &sink, std::string &error, const PdfModule &module) {
  if (dpi < kMinDpi || dpi > kMaxDpi) {
    error = "resolution must be from " + std::to_string(kMinDpi) + " to " +
            std::to_string(kMaxDpi) + " dpi";
    return false;
  }
  if (!module.loaded()) {
    error = name + ": " + module.error();
    return false;
  }
  PageCall call{sink, nullptr};
  VarloPdfFailure failure{};
  const int status =
      module.render()(bytes.data(), bytes.size(), dpi, kMaxPagePixels, &onPage, &call, &failure);
  if (call.thrown) std::rethrow_exception(call.thrown);
  if (status == VARLO_PDF_FAILED) {
    error = name;
    if (failure.page > 0) error += ", page " + std::to_string(failure.page);
    error += std::string(": ") + failure.reason;
  }
  return status == VARLO_PDF_DONE;
}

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
