#ifndef VARLO_IMAGE_TIFF_LIBRARY_H
#define VARLO_IMAGE_TIFF_LIBRARY_H

#include <tiffio.h>

namespace varlo {

// The functions of libtiff that TiffLoader calls, looked up when the first TIFF file is read.
// libtiff and the codecs it links in cost every start of a process several tenths of a
// millisecond to load and relocate, and most hosts never read a TIFF file.
class TiffLibrary {
 public:
  // The library, loaded on first use and kept for the process; safe to call from any thread.
  // Throws IOException, naming the library and the loader's reason, when it cannot be loaded
  // or lacks a function: every later call throws the same.
  static const TiffLibrary &get();

  decltype(&::TIFFClientOpenExt) clientOpenExt = nullptr;
  decltype(&::TIFFClose) close = nullptr;
  decltype(&::TIFFGetField) getField = nullptr;
  decltype(&::TIFFGetFieldDefaulted) getFieldDefaulted = nullptr;
  decltype(&::TIFFIsTiled) isTiled = nullptr;
  decltype(&::TIFFNumberOfDirectories) numberOfDirectories = nullptr;
  decltype(&::TIFFOpenOptionsAlloc) openOptionsAlloc = nullptr;
  decltype(&::TIFFOpenOptionsFree) openOptionsFree = nullptr;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) openOptionsSetErrorHandlerExtR = nullptr;
  decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) openOptionsSetMaxSingleMemAlloc = nullptr;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) openOptionsSetWarningHandlerExtR = nullptr;
  decltype(&::TIFFRGBAImageOK) rgbaImageOK = nullptr;
  decltype(&::TIFFReadRGBAImageOriented) readRGBAImageOriented = nullptr;
  decltype(&::TIFFReadScanline) readScanline = nullptr;
  decltype(&::TIFFReadTile) readTile = nullptr;
  decltype(&::TIFFScanlineSize) scanlineSize = nullptr;
  decltype(&::TIFFSetDirectory) setDirectory = nullptr;
  decltype(&::TIFFTileRowSize) tileRowSize = nullptr;
  decltype(&::TIFFTileSize) tileSize = nullptr;

 private:
  TiffLibrary() = default;
};

}  // namespace varlo

#endif
