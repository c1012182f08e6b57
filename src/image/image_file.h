#ifndef VARLO_IMAGE_IMAGE_FILE_H
#define VARLO_IMAGE_IMAGE_FILE_H

#include "image/image.h"

namespace varlo {

class Scanner;

enum class ImageFormat { Unknown, Png, Jpeg, Tiff, Pnm, Pdf };

// Pages of any image format the library reads (PNG, JPEG, TIFF, PNM), the format told by the
// file's first bytes, never by its name.
class ImageFile {
 public:
  // The format of the data in `scanner`, from its first bytes; the scanner is left at its start.
  static ImageFormat detect(Scanner &scanner);
  static const char *name(ImageFormat format);

  // Decodes page `page` (from 0; only TIFF files have more than one) into `image`, which must
  // have no storage, and stores the file's number of pages through `pageCount` when it is not
  // null. Fails, leaving `image` without storage, on data of no known format, on a page that
  // does not exist, and on any decoding failure.
  static void loadPage(Scanner &scanner, int page, Image &image, int *pageCount);
};

}  // namespace varlo

#endif
