/*
 * Checks that image files in many layouts are recognised and decoded to known grey values, and
 * that damaged ones are refused. Good fixtures are loaded twice, from the file and from its bytes
 * in memory, then compared with a table of expected pixels. Broken fixtures must raise an error
 * holding a given phrase and leave the image without storage. The tests are driven by tables, so a
 * new layout or kind of damage needs a fixture and a row.
 */
#include "image/image_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "image/image.h"
#include "io/scanner.h"
#include "support/expected_pixels.h"

using namespace varlo;

namespace {

std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/formats/" + name;
}

// Several fixtures share one table: the ramp files, for example, are all held against
// ramp.expected, whatever their format.
std::vector<std::vector<int>> readExpected(const std::string &name) {
  return test::readExpectedPixels(fixture(name + ".expected"));
}

// Binary mode matters on platforms that translate line ends, where a text read would alter the
// image data. An empty file gives an empty string.
std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Loads page `page` of a fixture through a file scanner and, the same bytes, through a buffer:
// both roads must agree.
void load(const std::string &name, Image &image, int page = 0, int *pages = nullptr) {
  // An ASSERT in this helper returns from the helper only, and the calling test goes on with
  // whatever `image` then holds.
  FileScanner file(fixture(name));
  ImageFile::loadPage(file, page, image, pages);
  const std::string bytes = fileBytes(fixture(name));
  BufferScanner buffer(bytes);
  Image again;
  // The page count is optional, and a null pointer skips it.
  ImageFile::loadPage(buffer, page, again, nullptr);
  ASSERT_EQ(again.getWidth(), image.getWidth());
  ASSERT_EQ(again.getHeight(), image.getHeight());
  for (int i = 0; i < image.getWidth() * image.getHeight(); i++) ASSERT_EQ(again[i], image[i]);
}

void expectPixels(const Image &image, const std::vector<std::vector<int>> &expected,
                  int tolerance) {
  // The sizes are compared first because the loops below index `expected` by the image's own width
  // and height. Only the first row's length is checked, so the rows of a table must be equally
  // long.
  ASSERT_EQ(image.getHeight(), static_cast<int>(expected.size()));
  ASSERT_EQ(image.getWidth(), static_cast<int>(expected[0].size()));
  for (int y = 0; y < image.getHeight(); y++)
    for (int x = 0; x < image.getWidth(); x++)
      EXPECT_LE(std::abs(image.getByte(x, y) - expected[y][x]), tolerance)
          << "at (" << x << ", " << y << "): " << int(image.getByte(x, y)) << " for "
          << expected[y][x];
}

}  // namespace

TEST(ImageFile, DetectsTheFormatFromTheContentNotTheName) {
  struct Case {
    const char *file;
    ImageFormat format;
  } cases[] = {{"ramp.png", ImageFormat::Png},      {"ramp.jpg", ImageFormat::Jpeg},
               {"ramp_lzw.tif", ImageFormat::Tiff}, {"ramp_bottom_up.tif", ImageFormat::Tiff},
               {"ramp.pgm", ImageFormat::Pnm},      {"bits_plain.pbm", ImageFormat::Pnm},
               {"document.pdf", ImageFormat::Pdf},  {"not_an_image.txt", ImageFormat::Unknown},
               {"empty.bin", ImageFormat::Unknown}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    FileScanner scanner(fixture(c.file));
    EXPECT_EQ(ImageFile::detect(scanner), c.format);
    // Detection has to leave the scanner at the start, so that a loader can then read the same
    // scanner from its first byte.
    EXPECT_EQ(scanner.tell(), 0);
  }
  // A PNG under a JPEG's name is still a PNG.
  const std::string png = fileBytes(fixture("ramp.png"));
  // A buffer carries no file name at all, so the content is the only thing detect() can go by.
  BufferScanner renamed(png);
  EXPECT_EQ(ImageFile::detect(renamed), ImageFormat::Png);
}

// Every lossless layout loads to exactly the grey values its generator wrote; JPEG nearly.
TEST(ImageFile, EveryLayoutLoadsToItsGreyValues) {
  struct Case {
    const char *file;
    const char *expected;
    int tolerance;
  } cases[] = {
      {"ramp.png", "ramp", 0},          {"ramp_raw.tif", "ramp", 0},
      {"ramp_lzw.tif", "ramp", 0},      {"ramp_adobe_deflate.tif", "ramp", 0},
      {"ramp_packbits.tif", "ramp", 0}, {"ramp16.tif", "ramp", 0},
      {"ramp_rgb.tif", "ramp", 0},      {"ramp_palette.tif", "ramp", 0},
      {"ramp_tiled.tif", "ramp", 0},    {"ramp_bottom_up.tif", "ramp", 0},
      {"ramp_cmyk.tif", "ramp", 0},     {"ramp_jpeg.tif", "ramp", 3},
      {"ramp.pgm", "ramp", 0},          {"ramp_plain.pgm", "ramp", 0},
      {"ramp16.pgm", "ramp", 0},        {"ramp.ppm", "ramp", 0},
      {"ramp_plain.ppm", "ramp", 0},    {"ramp.jpg", "ramp", 3},
      {"ramp_rgb.jpg", "ramp", 3},      {"ramp_progressive.jpg", "ramp", 3},
      {"ramp_cmyk.jpg", "ramp", 3},     {"bits_group4.tif", "bits", 0},
      {"bits_group3.tif", "bits", 0},   {"bits_raw.tif", "bits", 0},
      {"bits.pbm", "bits", 0},          {"bits_plain.pbm", "bits", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Image image;
    // Starting from 0 makes the check for 1 prove that loadPage() wrote the count.
    int pages = 0;
    load(c.file, image, 0, &pages);
    EXPECT_EQ(pages, 1);
    expectPixels(image, readExpected(c.expected), c.tolerance);
  }
}

// Truncated, absurd and foreign data fails with a message that names the problem, and leaves
// the image without storage.
TEST(ImageFile, BrokenFilesFailWithAClearError) {
  struct Case {
    const char *file;
    const char *message;
  } cases[] = {
      {"truncated.jpg", "Premature end of JPEG file"},
      {"absurd_size.jpg", "larger than the limit"},
      {"truncated_file.tif", "TIFF"},
      {"strip_cut_short.tif", "TIFF page 0"},
      {"group4_data_ends.tif", "TIFF page 0"},
      {"strip_past_end.tif", "TIFF page 0"},
      {"directory_past_end.tif", "TIFF"},
      {"truncated_lzw.tif", "TIFF"},
      {"absurd_size.tif", "larger than the limit"},
      // Past the limit; a 32-bit libtiff already finds the strip size overflowing.
      {"overflowing_size.tif", "TIFF"},
      {"truncated.pgm", "PNM data ends early"},
      {"truncated_plain.ppm", "PNM data ends before the sample"},
      {"absurd_size.pgm", "larger than the limit"},
      {"overflowing_width.pgm", "PNM width is larger than"},
      {"sample_above_maximum.pgm", "larger than the maximum 15"},
      {"zero_maximum.pgm", "maximum value is 0"},
      {"not_an_image.txt", "Unknown image format"},
      {"empty.bin", "Unknown image format"},
      {"document.pdf", "PDF document is not an image"},
  };
  // The phrase is searched for within the message, so any prefix the exception type adds does not
  // matter. Only an Exception is caught; one of a foreign type would escape and fail the test.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    FileScanner scanner(fixture(c.file));
    Image image;
    try {
      ImageFile::loadPage(scanner, 0, image, nullptr);
      // ADD_FAILURE() does not return, unlike FAIL(), so the storage check and the remaining cases
      // still run.
      ADD_FAILURE() << "loaded " << image.getWidth() << " x " << image.getHeight();
    } catch (const Exception &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // This holds for failures in the middle of the data too, where the size was already known and
    // storage could have been taken.
    EXPECT_FALSE(image.isInit());
  }
}

// Pages count from 0, so page 1 is the second page of files that have one. The -1 in `pages` must
// survive both failed calls: the count is written only on success.
TEST(ImageFile, APageBeyondTheFileFails) {
  Image image;
  int pages = -1;
  FileScanner png(fixture("ramp.png"));
  EXPECT_THROW(ImageFile::loadPage(png, 1, image, &pages), IOException);
  FileScanner tiff(fixture("ramp_lzw.tif"));
  try {
    ImageFile::loadPage(tiff, 1, image, &pages);
    ADD_FAILURE();
  } catch (const IOException &e) {
    EXPECT_NE(std::string(e.what()).find("the file has 1 page"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(image.isInit());
  EXPECT_EQ(pages, -1);
}
