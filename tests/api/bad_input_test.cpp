// Bad input through the C interface. Every call must end with 1 and a usable result or with 0
// and a reason a user can read, never with a crash or a hang, and the session must take and
// recognise the next good page afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "image/image.h"
#include "image/png_saver.h"
#include "io/output.h"
#include "ocr/font.h"
#include "support/temp_path.h"
#include "varlo_c.h"

namespace {

const std::string kPngDir = std::string(VARLO_TEST_DATA_DIR) + "/png/";
const std::string kGoodPage = std::string(VARLO_SOURCE_DIR) + "/examples/phenylacetylene.png";

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A PNG written by the library itself, for page shapes the fixtures lack.
std::string pngOf(int width, int height, unsigned char grey) {
  varlo::Image image(width, height);
  std::fill(image.pixels(), image.pixels() + static_cast<size_t>(width) * height, grey);
  std::string bytes;
  varlo::ArrayOutput output(bytes);
  varlo::PngSaver(output).saveImage(image);
  return bytes;
}

std::string randomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char &c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

// One session per case, so that a last-error text can only come from that case.
class CaseSession {
 public:
  CaseSession() : _id(varloAllocSessionId()) {
    varloSetSessionId(_id);
    varloDisableLog();
  }
  ~CaseSession() { varloReleaseSessionId(_id); }
  CaseSession(const CaseSession &) = delete;
  CaseSession &operator=(const CaseSession &) = delete;

 private:
  uint64_t _id;
};

// Every failure text has the form "<Kind>Exception: <message>".
::testing::AssertionResult explained() {
  const std::string text = varloGetLastError();
  static const std::regex kForm("^[A-Za-z]*Exception: .+");
  if (text != "No error" && std::regex_search(text, kForm)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "unclear last error '" << text << "'";
}

::testing::AssertionResult molfileWritten() {
  char *buffer = nullptr;
  int length = 0;
  if (varloSaveMolToBuffer(&buffer, &length) != 1)
    return ::testing::AssertionFailure() << "no molfile: " << varloGetLastError();
  const bool complete = buffer != nullptr && length > 0 && buffer[length - 1] == '\0' &&
                        std::strlen(buffer) == static_cast<size_t>(length - 1) &&
                        std::strstr(buffer, "M  END") != nullptr;
  varloFreeMolBuffer(buffer);
  if (complete) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "incomplete molfile of " << length << " bytes";
}

::testing::AssertionResult recognisedOrExplained() {
  if (varloRecognize() == 1) return molfileWritten();
  return explained();
}

void expectStillUsable() {
  EXPECT_EQ(varloLoadPngImageFromFile(kGoodPage.c_str()), 1) << varloGetLastError();
  EXPECT_EQ(varloRecognize(), 1) << varloGetLastError();
  EXPECT_TRUE(molfileWritten());
}

enum class Expect { kRefused, kLoaded };

struct PngCase {
  std::string name;
  std::string bytes;
  Expect expect;
};

std::vector<PngCase> pngCases() {
  const std::string good = readFile(kGoodPage);
  std::string wrongSignature = good;
  wrongSignature[1] = 'Q';
  std::vector<PngCase> cases = {
      {"empty", "", Expect::kRefused},
      {"four bytes", good.substr(0, 4), Expect::kRefused},
      {"signature only", good.substr(0, 8), Expect::kRefused},
      {"header without image data", good.substr(0, 33), Expect::kRefused},
      {"cut in the middle", good.substr(0, good.size() / 2), Expect::kRefused},
      // Every row is there; only the end chunk is missing.
      {"without its end chunk", good.substr(0, good.size() - 12), Expect::kLoaded},
      {"wrong signature", wrongSignature, Expect::kRefused},
      {"random bytes", randomBytes(4096, 1), Expect::kRefused},
      {"signature and random bytes", good.substr(0, 8) + randomBytes(4096, 2), Expect::kRefused},
      {"text", "P2\n1 1\n255\n0\n", Expect::kRefused},
      {"1x1", pngOf(1, 1, 0), Expect::kLoaded},
      {"1x300", pngOf(1, 300, 0), Expect::kLoaded},
      {"300x1", pngOf(300, 1, 0), Expect::kLoaded},
      {"good page", good, Expect::kLoaded},
  };
  const std::pair<const char *, Expect> fixtures[] = {
      {"truncated", Expect::kRefused},  {"corrupt", Expect::kRefused},
      {"too_large", Expect::kRefused},  {"absurd_header", Expect::kRefused},
      {"grey16", Expect::kLoaded},      {"grey16_trns", Expect::kLoaded},
      {"palette", Expect::kLoaded},     {"palette_trns", Expect::kLoaded},
      {"grey_alpha8", Expect::kLoaded}, {"grey_alpha16", Expect::kLoaded},
      {"interlaced", Expect::kLoaded},  {"rgba16", Expect::kLoaded},
      {"grey1", Expect::kLoaded},
  };
  for (const auto &f : fixtures)
    cases.push_back(
        {std::string(f.first) + ".png", readFile(kPngDir + f.first + ".png"), f.second});
  return cases;
}

}  // namespace

TEST(BadInput, PngBytesLoadOrAreRefusedWithAReason) {
  const std::string path = varlo::test::tempPrefix() + "varlo_bad_input.png";
  for (const PngCase &c : pngCases()) {
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(c.name + (fromFile ? " from a file" : " from memory"));
      CaseSession session;
      int result;
      if (fromFile) {
        writeFile(path, c.bytes);
        result = varloLoadPngImageFromFile(path.c_str());
      } else {
        // Copied to a block of exactly its size, so that a sanitizer sees any read past it;
        // an empty one still gets a valid address.
        std::unique_ptr<unsigned char[]> block(
            new unsigned char[std::max<size_t>(c.bytes.size(), 1)]);
        std::copy(c.bytes.begin(), c.bytes.end(), block.get());
        result = varloLoadPngImageFromBuffer(block.get(), static_cast<int>(c.bytes.size()));
      }
      if (c.expect == Expect::kRefused) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(explained());
      } else {
        EXPECT_EQ(result, 1) << varloGetLastError();
        EXPECT_TRUE(recognisedOrExplained());
      }
      expectStillUsable();
    }
  }
  std::remove(path.c_str());
}

TEST(BadInput, RawPagesOfEveryShapeLoadOrAreRefused) {
  struct Case {
    int width, height;
    Expect expect;
  };
  const Case cases[] = {
      {1, 1, Expect::kLoaded},
      {1, 500, Expect::kLoaded},
      {500, 1, Expect::kLoaded},
      {2, 2, Expect::kLoaded},
      {0, 0, Expect::kRefused},
      {0, 10, Expect::kRefused},
      {-1, 5, Expect::kRefused},
      {5, -1, Expect::kRefused},
      {INT_MIN, INT_MIN, Expect::kRefused},
      {-65536, -65536, Expect::kRefused},  // the product is positive
      {46341, 46341, Expect::kRefused},    // the product overflows int
      {65536, 65536, Expect::kRefused},    // the product wraps to 0 in 32 bits
      {INT_MAX, INT_MAX, Expect::kRefused},
  };
  // Pages too large to load are refused before a byte is read, so a small block must do.
  const std::vector<unsigned char> ink(500, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    CaseSession session;
    const int result = varloLoadGreyscaleRawImage(ink.data(), c.width, c.height);
    if (c.expect == Expect::kRefused) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(explained());
    } else {
      EXPECT_EQ(result, 1) << varloGetLastError();
      EXPECT_TRUE(recognisedOrExplained());
    }
    expectStillUsable();
  }
}

TEST(BadInput, PagesAtTheSizeLimitLoadAndLargerOnesAreRefused) {
  constexpr long long kLimit = varlo::Image::kMaxPixels;
  static_assert(kLimit % 8000 == 0, "the limit page below is exactly kMaxPixels");
  const std::vector<unsigned char> page(static_cast<size_t>(kLimit) + 1, 255);
  struct Case {
    int width, height;
    Expect expect;
  };
  const Case cases[] = {
      {8000, static_cast<int>(kLimit / 8000), Expect::kLoaded},
      {static_cast<int>(kLimit), 1, Expect::kLoaded},
      {8000, static_cast<int>(kLimit / 8000) + 1, Expect::kRefused},
      {static_cast<int>(kLimit) + 1, 1, Expect::kRefused},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    CaseSession session;
    // No recognition here: a page of this size takes long to recognise.
    const int result = varloLoadGreyscaleRawImage(page.data(), c.width, c.height);
    if (c.expect == Expect::kRefused) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(explained());
    } else {
      EXPECT_EQ(result, 1) << varloGetLastError();
    }
    expectStillUsable();
  }
}

TEST(BadInput, NullPointersAndNegativeSizesAreRefused) {
  const unsigned char bytes[16] = {0x89, 'P', 'N', 'G'};
  char *molfile = nullptr;
  int length = 0;
  const std::pair<const char *, std::function<int()>> cases[] = {
      {"raw page from null", [] { return varloLoadGreyscaleRawImage(nullptr, 2, 2); }},
      {"PNG from a null path", [] { return varloLoadPngImageFromFile(nullptr); }},
      {"PNG from an empty path", [] { return varloLoadPngImageFromFile(""); }},
      {"PNG from a directory", [] { return varloLoadPngImageFromFile("/"); }},
      {"PNG from null memory", [] { return varloLoadPngImageFromBuffer(nullptr, 16); }},
      {"PNG from null and empty memory", [] { return varloLoadPngImageFromBuffer(nullptr, 0); }},
      {"PNG of size -1", [&] { return varloLoadPngImageFromBuffer(bytes, -1); }},
      {"PNG of size INT_MIN", [&] { return varloLoadPngImageFromBuffer(bytes, INT_MIN); }},
      {"molfile to a null path", [] { return varloSaveMolToFile(nullptr); }},
      {"page to a null path", [] { return varloSavePngImageToFile(nullptr); }},
      {"molfile to a null pointer", [&] { return varloSaveMolToBuffer(nullptr, &length); }},
      {"molfile length to a null pointer", [&] { return varloSaveMolToBuffer(&molfile, nullptr); }},
      {"null filter name", [] { return varloSetFilter(nullptr); }},
      {"configuration -1", [] { return varloSetConfigNumber(-1); }},
      {"configuration INT_MAX", [] { return varloSetConfigNumber(INT_MAX); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    CaseSession session;
    EXPECT_EQ(c.second(), 0);
    EXPECT_TRUE(explained());
    expectStillUsable();
  }
  EXPECT_EQ(molfile, nullptr);
}

TEST(BadInput, UnwritableOutputPathsAreRefused) {
  const std::string plainFile = varlo::test::tempPrefix() + "varlo_bad_input_plain_file";
  writeFile(plainFile, "x");
  std::vector<std::string> paths = {
      "",
      "/",
      "/no/such/dir/out",
      plainFile + "/out",
      "/no/such/dir/%s%n%x%p",
      "/no/such/dir/" + std::string(5000, 'a'),
  };
  if (access("/dev/full", W_OK) == 0) paths.push_back("/dev/full");
  for (const std::string &path : paths) {
    for (const bool molfile : {true, false}) {
      SCOPED_TRACE((molfile ? "molfile to '" : "page to '") + path.substr(0, 60) + "'");
      CaseSession session;
      // A page, so that saving it has something to write.
      ASSERT_EQ(varloLoadPngImageFromFile(kGoodPage.c_str()), 1) << varloGetLastError();
      EXPECT_EQ(molfile ? varloSaveMolToFile(path.c_str()) : varloSavePngImageToFile(path.c_str()),
                0);
      // The reason names the path, used literally and never as a format (a long one cut to
      // the message size), or the write that failed ("Png error" for a picture, whose reason
      // goes to the log).
      const std::string text = varloGetLastError();
      EXPECT_TRUE(std::regex_search(text, std::regex("^[A-Za-z]*Exception: "))) << text;
      EXPECT_TRUE(text.find(path.substr(0, 200)) != std::string::npos ||
                  text.find("writing error") != std::string::npos ||
                  (!molfile && text == "Exception: Png error"))
          << text;
      expectStillUsable();
    }
  }
  std::remove(plainFile.c_str());
}

// Fonts are loaded by the library's classes, not through the C interface; a symbol beyond
// 7-bit ASCII is the classic negative index of a signed char.
TEST(BadInput, FontFileSymbolsOutsideTheIndexAreRefusedOrIndexed) {
  const std::string path = varlo::test::tempPrefix() + "varlo_bad_input.font";
  for (const int symbol : {0x80, 0xe9, 0xff, 0x01, 0x7f}) {
    SCOPED_TRACE("symbol code " + std::to_string(symbol));
    CaseSession session;
    writeFile(path,
              std::string("1\nA -1\n0.5 0.25\n") + static_cast<char>(symbol) + " -1\n0.125 0.5\n");
    try {
      varlo::Font font(path, 1);
      // Taken in: then the index must lead to it, and leave the other symbol alone.
      ASSERT_EQ(font.getItems().size(), 2u);
      EXPECT_EQ(font.getItems()[1].symbol, static_cast<char>(symbol));
      EXPECT_EQ(font.getSymbolIndex(static_cast<char>(symbol)), 1);
      EXPECT_EQ(font.getSymbolIndex('A'), 0);
    } catch (const varlo::Exception &e) {
      EXPECT_TRUE(std::regex_search(e.what(), std::regex("^[A-Za-z]*Exception: .+"))) << e.what();
    }
    expectStillUsable();
  }
  std::remove(path.c_str());
}
