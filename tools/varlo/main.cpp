// varlo: recognise the chemical structures drawn in images and PDF pages and write them as V3000
// molfiles, one image or a whole batch, the largest drawing of a page or every structure on it. A
// host of the C interface like any other: it uses nothing but varlo_c.h.
//
//   options.*  the command line       inputs.*   which images, and where their results go
//   reading.*  one image, one session  writers.*  JSON lines, SD records, files
//   batch.*    the worker threads and the results in input order
//   pages.*    every structure of every page of a file, PDF pages rendered
//   pdf_module.*  the PDF renderer (pdf_renderer.*, a module that links poppler), opened with
//                 dlopen when a PDF is read
#include <cstdint>
#include <cstdio>
#include <string>

#include "batch.h"
#include "inputs.h"
#include "options.h"
#include "pages.h"
#include "reading.h"
#include "varlo_c.h"

int main(int argc, char **argv) {
  using namespace varlo_tool;
  Options options;
  int status = parseArguments(argc, argv, options);
  if (status >= 0) return status;
  // Settings every session takes, checked once so that a bad dictionary file is one error, not
  // one per image.
  std::string error;
  const uint64_t probe = varloAllocSessionId();
  varloSetSessionId(probe);
  const bool usable = setUpSession(options, error);
  varloReleaseSessionId(probe);
  if (!usable) {
    std::fprintf(stderr, "varlo: %s\n", error.c_str());
    return kExitFailure;
  }
  Plan plan;
  status = makePlan(options, plan);
  if (status >= 0) return status;
  return runBatch(options, plan);
}
