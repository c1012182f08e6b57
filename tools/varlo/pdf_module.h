// The PDF renderer module (pdf_renderer.h) as the command line opens it: with dlopen, the first
// time a PDF is read, so that runs without one never load poppler.
#ifndef VARLO_TOOLS_VARLO_PDF_MODULE_H
#define VARLO_TOOLS_VARLO_PDF_MODULE_H

#include <string>

#include "pdf_renderer.h"

namespace varlo_tool {

class PdfModule {
 public:
  // The process's module: the one in the folder `varlo` beside the libvarlo_c that the process
  // runs with, as `cmake --install` lays them out and as the build tree mirrors it. Opened on
  // the first call, once, whichever threads call at the same time; never closed. Its place
  // follows from where the dynamic loader found libvarlo_c, so it takes no input of its own.
  static const PdfModule &shared();

  // Opens the module at `path` now. The process's own module is shared(); tests open others.
  explicit PdfModule(const std::string &path);

  bool loaded() const { return _render != nullptr; }
  const std::string &path() const { return _path; }
  // Why the module is not loaded: names it and gives dlerror()'s text. Empty when loaded.
  const std::string &error() const { return _error; }
  // The module's varloPdfRenderPages; null when not loaded.
  VarloPdfRenderPagesFunction render() const { return _render; }

 private:
  PdfModule() = default;

  std::string _path;
  std::string _error;
  VarloPdfRenderPagesFunction _render = nullptr;
};

}  // namespace varlo_tool

#endif
