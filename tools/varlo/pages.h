// Every structure on every page of a file, for the command line's --all: image files of every
// format the library reads, and PDF documents, whose pages are rendered by the PDF renderer
// module (pdf_renderer.h), opened the first time a PDF is read (pdf_module.h).
#ifndef VARLO_TOOLS_VARLO_PAGES_H
#define VARLO_TOOLS_VARLO_PAGES_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pdf_module.h"

namespace varlo_tool {

// Resolutions at which PDF pages may be rendered, in dots per inch.
constexpr int kMinDpi = 36;
constexpr int kMaxDpi = 1200;
constexpr int kDefaultDpi = 300;

// One structure read from a page.
struct StructureRecord {
  std::string file;
  int page = 0;                             // from 1
  int structure = 0;                        // from 1, in the page's reading order
  int x = 0, y = 0, width = 0, height = 0;  // its ink on the page, in pixels
  double confidence = 0;
  std::string molfile;      // ends with a line feed
  std::string diagnostics;  // one JSON object
};

using StructureSink = std::function<void(const StructureRecord &)>;

// Reads all of `in` into `bytes`; false on a read error or past INT_MAX bytes, the most a
// buffer given to the library may hold.
bool readStream(std::FILE *in, std::vector<char> &bytes);

// Reads every structure of every page of `input` ("-": the bytes of standard input) with
// varloRecognizeAll on the calling thread's current session, whose settings, log and time
// budget the caller has set, and passes each to `sink` in page order. PDF pages are rendered
// at `dpi` (kMinDpi to kMaxDpi) in grey; a page that would exceed the library's pixel limit is
// refused before it is rendered. Returns false, with the reason in `error`, when the input or
// one of its pages cannot be read; the structures of the pages before it have been passed on.
// A page without structures is no failure.
bool readAllStructures(const std::string &input, int dpi, const StructureSink &sink,
                       std::string &error);

// A rendered PDF page: its number from 1 and its `width` x `height` grey pixels, row by row, 0
// ink, valid during the call only; returning false stops the rendering.
using PageSink = std::function<bool(int page, const unsigned char *grey, int width, int height)>;

// Renders every page of the PDF document held in `bytes` at `dpi` (kMinDpi to kMaxDpi) in 8-bit
// grey with `module` and hands it to `sink`. A page larger than the library's pixel limit at
// that resolution is refused before it is rendered. Returns false, with the reason (starting
// with `name`) in `error`, when the module cannot be loaded, on the first page that cannot be
// rendered, or when `sink` returns false. What `sink` throws comes out of here.
bool renderPdfPages(const std::vector<char> &bytes, const std::string &name, int dpi,
                    const PageSink &sink, std::string &error,
                    const PdfModule &module = PdfModule::shared());

}  // namespace varlo_tool

#endif
