#include "image/tiff_library.h"

#include <dlfcn.h>

#include <string>

#include "core/exception.h"

namespace varlo {

namespace {

// The library the build found: its name as the run-time loader looks it up, then its file.
constexpr const char *kNames[] = {VARLO_TIFF_SONAME, VARLO_TIFF_FILE};

std::string loaderError() {
  const char *why = dlerror();
  return why != nullptr ? why : "unknown reason";
}

// Looks `name` up in `handle` into `function`; false when it is missing.
template <typename Function>
bool resolve(void *handle, const char *name, Function &function) {
  void *symbol = dlsym(handle, name);
  if (symbol == nullptr) return false;
  // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
  function = reinterpret_cast<Function>(symbol);
  return true;
}

}  // namespace

const TiffLibrary &TiffLibrary::get() {
  struct Loaded {
    TiffLibrary library;
    std::string error;
  };
  static const Loaded loaded = [] {
    Loaded result;
    void *handle = nullptr;
    std::string why;
    for (const char *name : kNames) {
      // RTLD_NOW: a library that lacks a symbol its codecs need fails here, not in a page. It
      // is never closed: the handles of open files point into it.
      handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) break;
      why = loaderError();
    }
    if (handle == nullptr) {
      result.error = "TIFF: cannot load " + std::string(VARLO_TIFF_SONAME) + ": " + why;
      return result;
    }
    TiffLibrary &l = result.library;
    const char *missing = nullptr;
#define VARLO_TIFF_RESOLVE(member, name) \
  if (missing == nullptr && !resolve(handle, name, l.member)) missing = name;
    VARLO_TIFF_RESOLVE(clientOpenExt, "TIFFClientOpenExt")
    VARLO_TIFF_RESOLVE(close, "TIFFClose")
    VARLO_TIFF_RESOLVE(getField, "TIFFGetField")
    VARLO_TIFF_RESOLVE(getFieldDefaulted, "TIFFGetFieldDefaulted")
    VARLO_TIFF_RESOLVE(isTiled, "TIFFIsTiled")
    VARLO_TIFF_RESOLVE(numberOfDirectories, "TIFFNumberOfDirectories")
    VARLO_TIFF_RESOLVE(openOptionsAlloc, "TIFFOpenOptionsAlloc")
    VARLO_TIFF_RESOLVE(openOptionsFree, "TIFFOpenOptionsFree")
    VARLO_TIFF_RESOLVE(openOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR")
    VARLO_TIFF_RESOLVE(openOptionsSetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc")
    VARLO_TIFF_RESOLVE(openOptionsSetWarningHandlerExtR, "TIFFOpenOptionsSetWarningHandlerExtR")
    VARLO_TIFF_RESOLVE(rgbaImageOK, "TIFFRGBAImageOK")
    VARLO_TIFF_RESOLVE(readRGBAImageOriented, "TIFFReadRGBAImageOriented")
    VARLO_TIFF_RESOLVE(readScanline, "TIFFReadScanline")
    VARLO_TIFF_RESOLVE(readTile, "TIFFReadTile")
    VARLO_TIFF_RESOLVE(scanlineSize, "TIFFScanlineSize")
    VARLO_TIFF_RESOLVE(setDirectory, "TIFFSetDirectory")
    VARLO_TIFF_RESOLVE(tileRowSize, "TIFFTileRowSize")
    VARLO_TIFF_RESOLVE(tileSize, "TIFFTileSize")
#undef VARLO_TIFF_RESOLVE
    if (missing != nullptr)
      result.error = "TIFF: " + std::string(VARLO_TIFF_SONAME) + " has no " + missing;
    return result;
  }();
  if (!loaded.error.empty()) throw IOException("%s", loaded.error.c_str());
  return loaded.library;
}

}  // namespace varlo
