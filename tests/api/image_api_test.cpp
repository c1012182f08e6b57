/*
 * Exercises the C interface from loading a page to writing its molfile, and checks the results
 * against files read back from disk. The calls work on shared session state: a load sets the page,
 * varloRecognize reads it, and the save calls write out the page or the molfile, so the order of
 * calls matters. They return 1 on success and 0 on failure, when varloGetLastError gives the
 * reason. Molfiles are compared only after masking the header line that holds the time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/png_loader.h"
#include "io/scanner.h"
#include "support/session_fixture.h"
#include "support/temp_path.h"
#include "varlo_c.h"

namespace {

using ImageApi = SessionTest;

// Binary mode keeps the bytes exact, which matters because a PNG is also read this way. A file
// that can't be opened gives an empty string.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The molfile text with the header's time stamp line blanked.
std::string masked(std::string text) {
  // Keeps the first line with its line feed and resumes at the second line feed, so "a\nb\nc"
  // becomes "a\n\nc". With fewer than two line feeds the second substr throws std::out_of_range.
  size_t first = text.find('\n');
  size_t second = text.find('\n', first + 1);
  return text.substr(0, first + 1) + text.substr(second);
}

std::string bufferMolfile() {
  char *buffer = nullptr;
  int length = 0;
  // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a value;
  // hence the explicit null test below.
  EXPECT_EQ(varloSaveMolToBuffer(&buffer, &length), 1) << varloGetLastError();
  if (buffer == nullptr) return "";
  EXPECT_EQ(buffer[length - 1], '\0');
  // The reported length counts the closing NUL, so the text is one character shorter. It is copied
  // before the buffer is given back.
  std::string text(buffer, static_cast<size_t>(length - 1));
  varloFreeMolBuffer(buffer);
  return text;
}

const std::string kExample = std::string(VARLO_SOURCE_DIR) + "/examples/phenylacetylene.png";

}  // namespace

TEST_F(ImageApi, RawPageIsTakenRowByRow) {
  // Two rows of three: 0, 10, 20 above 30, 40, 50. All values differ, so swapped axes or a
  // misplaced row would show.
  const unsigned char data[6] = {0, 10, 20, 30, 40, 50};
  ASSERT_EQ(varloLoadGreyscaleRawImage(data, 3, 2), 1);
  std::string path = varlo::test::tempPrefix() + "varlo_raw.png";
  ASSERT_EQ(varloSavePngImageToFile(path.c_str()), 1) << varloGetLastError();
  varlo::FileScanner scanner(path);
  varlo::Image back;
  varlo::PngLoader(scanner).loadImage(back);
  ASSERT_EQ(back.getWidth(), 3);
  ASSERT_EQ(back.getHeight(), 2);
  for (int i = 0; i < 6; i++) EXPECT_EQ(back[i], data[i]);
  std::remove(path.c_str());
}

TEST_F(ImageApi, RefusedPagesLeaveTheLastOneLoaded) {
  const unsigned char data[4] = {0, 0, 0, 0};
  ASSERT_EQ(varloLoadGreyscaleRawImage(data, 2, 2), 1);
  struct Case {
    const unsigned char *data;
    int width, height;
    const char *error;
  };
  // The data holds only four bytes, so the huge size has to be refused before any pixel is read.
  // Its 10,000,000,000 pixels also exceed a 32-bit int, so the limit check must not wrap.
  const Case cases[] = {
      {nullptr, 2, 2, "NullPointerException: image data is null"},
      {data, 0, 2, "LogicException: Invalid image size 0 x 2"},
      {data, 2, -1, "LogicException: Invalid image size 2 x -1"},
      {data, 100000, 100000,
       "OutOfMemoryException: Image of 100000 x 100000 pixels is larger than the limit of "
       "40000000 pixels"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(varloLoadGreyscaleRawImage(c.data, c.width, c.height), 0);
    EXPECT_STREQ(varloGetLastError(), c.error);
  }
  EXPECT_EQ(varloLoadPngImageFromBuffer(nullptr, 10), 0);
  EXPECT_EQ(varloLoadPngImageFromBuffer(data, -1), 0);
  EXPECT_EQ(varloLoadPngImageFromBuffer(data, 0), 0);
  EXPECT_EQ(varloLoadPngImageFromFile("/no/such/page.png"), 0);
  EXPECT_STREQ(varloGetLastError(), "FileNotFoundException: can't open file /no/such/page.png");
  // The 2 x 2 ink page is still there: recognising it succeeds.
  EXPECT_EQ(varloRecognize(), 1) << varloGetLastError();
}

TEST_F(ImageApi, SavingAPageBeforeLoadingWritesNothing) {
  std::string path = varlo::test::tempPrefix() + "varlo_never_written.png";
  // A file left by an earlier run would make the access check below fail.
  std::remove(path.c_str());
  // Having no page to save counts as success, whereas a null path is an error.
  EXPECT_EQ(varloSavePngImageToFile(path.c_str()), 1);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(varloSavePngImageToFile(nullptr), 0);
}

TEST_F(ImageApi, MolfileBeforeRecognitionHasNoAtoms) {
  std::string text = bufferMolfile();
  EXPECT_NE(text.find("M  V30 COUNTS 0 0 0 0 0\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 6), "M  END");
}

TEST_F(ImageApi, BufferHoldsTheFileTextWithoutItsLastLineFeed) {
  ASSERT_EQ(varloLoadPngImageFromFile(kExample.c_str()), 1) << varloGetLastError();
  ASSERT_EQ(varloRecognize(), 1) << varloGetLastError();
  std::string path = varlo::test::tempPrefix() + "varlo_api.mol";
  ASSERT_EQ(varloSaveMolToFile(path.c_str()), 1) << varloGetLastError();
  std::string file = readFile(path);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.back(), '\n');
  // The line feed that only the file has is added before comparing. Both sides are masked because
  // they are written at different moments.
  EXPECT_EQ(masked(bufferMolfile() + "\n"), masked(file));
  std::remove(path.c_str());
}

TEST_F(ImageApi, FileAndBufferLoadsGiveTheSameMolfile) {
  ASSERT_EQ(varloLoadPngImageFromFile(kExample.c_str()), 1);
  ASSERT_EQ(varloRecognize(), 1);
  std::string fromFile = masked(bufferMolfile());
  std::string bytes = readFile(kExample);
  ASSERT_EQ(varloLoadPngImageFromBuffer(reinterpret_cast<const unsigned char *>(bytes.data()),
                                        static_cast<int>(bytes.size())),
            1)
      << varloGetLastError();
  // The new page has to be recognised again, so that the second molfile comes from the buffer
  // load.
  ASSERT_EQ(varloRecognize(), 1);
  EXPECT_EQ(masked(bufferMolfile()), fromFile);
}

TEST_F(ImageApi, FailuresOfRecognitionAndOutputAreExplained) {
  EXPECT_EQ(varloRecognize(), 0);
  EXPECT_STREQ(varloGetLastError(), "NoResultException: caused by: LogicException: Invalid image");
  EXPECT_EQ(varloSaveMolToFile("/no/such/dir/out.mol"), 0);
  EXPECT_STREQ(varloGetLastError(), "FileNotFoundException: /no/such/dir/out.mol");
  EXPECT_EQ(varloSaveMolToBuffer(nullptr, nullptr), 0);
  EXPECT_STREQ(varloGetLastError(), "NullPointerException: output pointer is null");
  // On Linux /dev/full opens normally but refuses every write, which tests a failure after
  // opening. Systems without it skip this part.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(varloSaveMolToFile("/dev/full"), 0);
    EXPECT_STREQ(varloGetLastError(), "IOException: file writing error");
  }
}
