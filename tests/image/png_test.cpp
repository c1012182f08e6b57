/*
 * Checks PNG reading and writing: the conversion of different pixel layouts to grey, a save and
 * load round trip, and the way failures are reported. Errors have two sides. The caller gets an
 * exception with a fixed text, while the detailed reason goes to the log, which PngErrorTest
 * captures in logLines through a printer callback. The order of use matters: constructing a
 * PngLoader already reads and checks the signature, and loadImage then decodes into an image that
 * must be empty.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "image/image.h"
#include "image/png_loader.h"
#include "image/png_saver.h"
#include "io/output.h"
#include "io/scanner.h"
#include "support/expected_pixels.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/png/" + name;
}

std::vector<std::vector<int>> readExpected(const std::string &name) {
  return test::readExpectedPixels(fixture(name + ".expected"));
}

// A bad signature throws when the loader is constructed and other damage in loadImage. Callers see
// both as a failure of this one call.
void loadFile(const std::string &path, Image &image) {
  FileScanner scanner(path);
  PngLoader loader(scanner);
  loader.loadImage(image);
}

std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Every layout loads to the grey values its generator computed independently.
TEST(PngLoader, EveryLayoutLoadsToItsGreyValues) {
  const char *layouts[] = {
      "grey1",       "grey2",       "grey4",        "grey8",        "grey8_trns", "grey16",
      "grey16_trns", "grey_alpha8", "grey_alpha16", "rgb8",         "rgb8_trns",  "rgb16",
      "rgba8",       "rgba16",      "palette",      "palette_trns", "interlaced"};
  for (const char *name : layouts) {
    SCOPED_TRACE(name);
    std::vector<std::vector<int>> expected = readExpected(name);
    Image image;
    loadFile(fixture(std::string(name) + ".png"), image);
    // The size is asserted first, because the loops below index the expected table with the
    // image's own dimensions.
    ASSERT_EQ(image.getHeight(), static_cast<int>(expected.size()));
    ASSERT_EQ(image.getWidth(), static_cast<int>(expected[0].size()));
    for (int y = 0; y < image.getHeight(); y++)
      for (int x = 0; x < image.getWidth(); x++)
        EXPECT_EQ(image.getByte(x, y), expected[y][x]) << "at (" << x << ", " << y << ")";
  }
}

TEST(PngLoader, NamedConversionsOfTheWorkedExamples) {
  Image palette;
  loadFile(fixture("palette.png"), palette);
  // Red contributes about 0.299 of the grey value: 255 x 0.299 = 76.2, stored as 76.
  EXPECT_EQ(palette.getByte(0, 0), 76);  // palette entry (255, 0, 0)
  Image grey16;
  loadFile(fixture("grey16.png"), grey16);
  // The full 16-bit value is scaled: 32768 x 255 / 65535 = 127.5, cut to 127. Taking the high byte
  // alone would give 128.
  EXPECT_EQ(grey16.getByte(0, 0), 127);  // hi byte 128, lo byte 0
  EXPECT_EQ(grey16.getByte(1, 0), 255);  // both bytes 255
  Image rgba;
  loadFile(fixture("rgba8.png"), rgba);
  EXPECT_EQ(rgba.getByte(0, 0), 255);  // alpha 0 is paper whatever the colour
  Image alpha;
  loadFile(fixture("grey_alpha8.png"), alpha);
  EXPECT_EQ(alpha.getByte(0, 0), 255);  // transparent ink is paper, not a black page
  EXPECT_EQ(alpha.getByte(1, 0), 0);
}

TEST(PngSaver, SavedImageReadsBackByteForByte) {
  Image image(16, 16);
  // The 256 pixels hold each byte value once, so a conversion that changes even one grey level is
  // noticed.
  for (int i = 0; i < 256; i++) image[i] = static_cast<unsigned char>(i);
  std::string bytes;
  ArrayOutput out(bytes);
  PngSaver(out).saveImage(image);
  // The scanner is created after saving, when the string holds the complete file.
  BufferScanner scanner(bytes);
  Image back;
  PngLoader(scanner).loadImage(back);
  ASSERT_EQ(back.getWidth(), 16);
  ASSERT_EQ(back.getHeight(), 16);
  for (int i = 0; i < 256; i++) EXPECT_EQ(back[i], i);
}

TEST(PngLoader, FileAndMemoryGiveTheSameImage) {
  std::string bytes = fileBytes(fixture("rgb8.png"));
  BufferScanner scanner(bytes);
  Image fromMemory, fromFile;
  PngLoader(scanner).loadImage(fromMemory);
  loadFile(fixture("rgb8.png"), fromFile);
  ASSERT_EQ(fromMemory.getWidth(), fromFile.getWidth());
  for (int i = 0; i < fromFile.getWidth() * fromFile.getHeight(); i++)
    EXPECT_EQ(fromMemory[i], fromFile[i]);
}

// A global is needed because the log printer is a plain function pointer and has no argument to
// carry a target.
std::vector<std::string> logLines;
void keepLine(const char *line) { logLines.push_back(line); }

class PngErrorTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The lines are shared by all tests in the program, so leftovers of an earlier test are
    // dropped before the printer is installed.
    logLines.clear();
    varloSetLogPrinter(keepLine);
  }
};

// Hosts match on the text "Png error"; the reason goes to the log.
TEST_F(PngErrorTest, BadInputFailsWithThePngErrorTextAndLogsTheReason) {
  struct Case {
    const char *name;
    const char *logged;
  };
  const Case cases[] = {
      {"truncated.png", "Png error: "},
      {"corrupt.png", "Png error: "},
      {"absurd_header.png", "Png error: "},
      {"too_large.png", "Png error: image of 7000 x 7000 pixels"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the count of one line below refers to this file alone.
    logLines.clear();
    Image image;
    try {
      loadFile(fixture(c.name), image);
      FAIL();
    } catch (const Exception &e) {
      EXPECT_STREQ(e.what(), "Exception: Png error");
    }
    // The fixed error text must not come with a partly decoded image: the target stays without
    // storage.
    EXPECT_FALSE(image.isInit());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find(c.logged), std::string::npos) << logLines[0];
    // The prefix is 11 characters long, so the line must go on for at least two more, which a bare
    // prefix with a line end does not.
    EXPECT_GT(logLines[0].size(), logLines[0].find("Png error: ") + 12) << "no reason given";
  }
}

TEST(PngLoader, SignatureIsCheckedBeforeAnythingElse) {
  BufferScanner text("this is not a picture at all");
  try {
    PngLoader loader(text);
    FAIL();
  } catch (const LogicException &e) {
    EXPECT_STREQ(e.what(), "LogicException: File is not in PNG format");
  }
  // No bytes at all is a reading error, so IOException is expected, whereas readable bytes with
  // the wrong content give LogicException.
  BufferScanner empty("", 0);
  EXPECT_THROW(PngLoader loader(empty), IOException);
  std::string signatureOnly("\x89PNG\r\n\x1a\n", 8);
  // The eight signature bytes are correct but nothing follows them. The constructor refuses this
  // already, and with LogicException.
  BufferScanner bare(signatureOnly);
  EXPECT_THROW(PngLoader loader(bare), LogicException);
}

TEST(PngLoader, TargetImageMustBeEmpty) {
  Image image(2, 2);
  FileScanner scanner(fixture("grey8.png"));
  PngLoader loader(scanner);
  // Unlike ImageUtils::loadImageFromFile, which replaces an existing picture, the loader refuses
  // an image that has storage.
  EXPECT_THROW(loader.loadImage(image), LogicException);
}

TEST_F(PngErrorTest, WriteFailureReachesTheCallerWithItsReasonInTheLog) {
  // Never opened, so writing to it throws a LogicException while the saver is at work. The caller
  // still gets the fixed PNG text, and the original exception's text has to appear in the log.
  FileOutput unopened;
  Image image(3, 3);
  try {
    PngSaver(unopened).saveImage(image);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Exception: Png error");
  }
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("Png error: LogicException: FileOutput isn't opened"),
            std::string::npos);
}

// A plain TEST without the session fixture: reporting the reason must not depend on a session
// being set up, and the exception still has to arrive.
TEST(PngLoader, FailsWithoutASessionToo) {
  Image image;
  EXPECT_THROW(loadFile(fixture("corrupt.png"), image), Exception);
}

// Each file claims an ancillary chunk of about 1.6 GB in a few bytes. The load fails on the
// truncated data without allocating the claimed size (the sanitizer build runs with a cap on
// single allocations, so an attempt fails this test there).
TEST(PngLoader, ClaimedHugeChunksAreNotAllocated) {
  const char *files[] = {"eXIf_chunk_length_1610612736.png", "itxt_chunk_length_1649100612.png",
                         "pCAL_chunk_length_1610612736.png", "sCAL_chunk_length_1610612736.png",
                         "sPLT_chunk_length_1610612736.png", "tEXt_chunk_length_1610612736.png",
                         "zTXt_chunk_length_1610612736.png"};
  for (const char *name : files) {
    SCOPED_TRACE(name);
    Image image;
    try {
      loadFile(std::string(VARLO_SOURCE_DIR) + "/tests/fuzz/crashers/png_loader_fuzzer/" + name,
               image);
      FAIL();
    } catch (const Exception &e) {
      // Searching backwards from position 0 can match at the very start only, so this tests for a
      // prefix and allows further text after it.
      EXPECT_EQ(std::string(e.what()).rfind("Exception: Png error", 0), 0u) << e.what();
    }
  }
}
