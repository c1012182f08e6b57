#include "pdf_module.h"

#include <dlfcn.h>

#include <string>

#include "varlo_c.h"

namespace varlo_tool {

namespace {

// Where the module lies relative to the folder of libvarlo_c, the same in the build tree and
// after `cmake --install`, and its file name; both set by tools/CMakeLists.txt.
constexpr const char *kModuleBesideLibrary = VARLO_PDF_MODULE_BESIDE_LIBRARY;
constexpr const char *kModuleName = VARLO_PDF_MODULE_NAME;

std::string cannotLoad(const std::string &why) {
  return std::string("cannot load the PDF renderer module ") + kModuleName + ": " + why;
}

std::string loaderError() {
  const char *text = dlerror();
  return text != nullptr ? text : "the dynamic loader gives no reason";
}

// The folder that the dynamic loader took libvarlo_c from (through the tool's RPATH, relative
// to the tool once installed): dladdr names the object that holds a function of the library.
bool libraryFolder(std::string &folder, std::string &error) {
  error = "cannot tell where libvarlo_c lies";
  Dl_info library{}, tool{};
  if (dladdr(reinterpret_cast<void *>(&varloGetLastError), &library) == 0 ||
      library.dli_fname == nullptr || library.dli_fname[0] == '\0')
    return false;
  // A position-dependent executable gives the address of a stub of its own instead.
  if (dladdr(reinterpret_cast<void *>(&libraryFolder), &tool) != 0 &&
      tool.dli_fbase == library.dli_fbase)
    return false;
  const std::string path = library.dli_fname;
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : path.substr(0, slash);
  error.clear();
  return true;
}

}  // namespace

const PdfModule &PdfModule::shared() {
  // A function's static is initialised once, and the threads that meet it meanwhile wait.
  static const PdfModule module = [] {
    std::string folder, why;
    if (libraryFolder(folder, why)) return PdfModule(folder + "/" + kModuleBesideLibrary);
    PdfModule missing;
    missing._error = cannotLoad(why);
    return missing;
  }();
  return module;
}

PdfModule::PdfModule(const std::string &path) : _path(path) {
  // RTLD_NOW: a module that lacks a symbol fails here, with the loader's reason, and not in the
  // middle of a page. The module is never closed: poppler keeps process-wide state.
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    _error = cannotLoad(loaderError());
    return;
  }
  dlerror();
  void *entry = dlsym(handle, VARLO_PDF_RENDER_PAGES);
  if (entry == nullptr) {
    _error = cannotLoad(loaderError());
    dlclose(handle);
    return;
  }
  // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
  _render = reinterpret_cast<VarloPdfRenderPagesFunction>(entry);
}

}  // namespace varlo_tool
