/*
 * Checks how a font is built from a built-in number, a glyph image or a text descriptor file, and
 * how segments are then matched against its items. Glyph sheets supply the segments with known
 * answers, and small files written under temporary names supply the good and bad input. Searching
 * a segment first prepares its Fourier descriptors, then compares them with the items in a
 * half-open range or with the items of given candidate characters. The capital height tests build
 * on the same matching to pick one height out of a list of segments.
 */
#include "ocr/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/exception.h"
#include "image/binarizer.h"
#include "image/image_utils.h"
#include "image/png_loader.h"
#include "image/png_saver.h"
#include "io/output.h"
#include "io/scanner.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "support/glyph_sheet.h"
#include "support/temp_path.h"

using namespace varlo;

namespace {

using test::GlyphSheet;
using test::glyphSheetPath;
constexpr const char *kGlyphs = test::kSheetGlyphs;
// The range search reports this distance when nothing matches. The candidate search reports 1e10
// instead, so the two must not be mixed up in expectations.
constexpr double kNoMatch = std::numeric_limits<double>::max();

// Indexed by built-in font number. The names only label failures, so a wrong order would blame the
// wrong face without failing a test.
const char *const kSheets[Font::kBuiltInFonts] = {"sans_serif", "sans_serif_bold", "serif"};

// The running test's name is part of the path, so two tests may use the same `name` without
// overwriting each other's file. Call it only inside a test: outside one GoogleTest has no current
// test info and returns null.
std::string tempPath(const std::string &name) {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  return varlo::test::tempPrefix() + "varlo_font_" + info->name() + "_" + name;
}

std::string writeFile(const std::string &name, const std::string &text) {
  std::string path = tempPath(name);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a caller opens it. Binary mode keeps line ends such as the "\r\n" in good.font
  // exactly as written.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Checks that loading `path` fails with exactly `message`, or with a message that contains it.
template <typename E>
void expectLoadFailure(const std::string &path, const std::string &message, bool exact) {
  // An exception of a type other than E is not caught here; it leaves the test body and GoogleTest
  // reports it as a failure.
  try {
    Font font(path, 25);
    ADD_FAILURE() << "no failure for " << path;
  } catch (const E &e) {
    // `message` is a std::string, so the exact comparison is by content, not by pointer.
    if (exact)
      EXPECT_EQ(e.what(), message);
    else
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
  }
}

}  // namespace

TEST(Font, BuiltInFontsHoldSixtyFourOutlineItemsInTheFixedOrder) {
  // The 62 sheet glyphs are followed by second renderings of p and m, which makes 64 items. Both
  // letters therefore occur twice, and getSymbolIndex gives the later place, 62 or 63.
  const std::string order = std::string(kGlyphs) + "pm";
  for (int f = 0; f < Font::kBuiltInFonts; f++) {
    SCOPED_TRACE(f);
    Font font(f);
    EXPECT_EQ(font.getDescriptorsCount(), 25);
    ASSERT_EQ(font.getItems().size(), 64u);
    for (size_t i = 0; i < order.size(); i++) {
      const Font::FontItem &item = font.getItems()[i];
      EXPECT_EQ(item.symbol, order[i]);
      EXPECT_EQ(item.features.descriptors.size(), 50u);
      // A hole count of -1 means that holes are not compared for this item.
      EXPECT_EQ(item.features.innerContoursCount, -1);
    }
    EXPECT_EQ(font.getSymbolIndex('A'), 0);
    EXPECT_EQ(font.getSymbolIndex('z'), 51);
    EXPECT_EQ(font.getSymbolIndex('9'), 61);
    EXPECT_EQ(font.getSymbolIndex('p'), 62);
    EXPECT_EQ(font.getSymbolIndex('m'), 63);
    // An unknown character gets index 0, the same as 'A', so the index alone can't tell whether a
    // character is in the font. '\xe9' is negative where char is signed and must not be used as an
    // array index unconverted.
    EXPECT_EQ(font.getSymbolIndex('#'), 0);
    EXPECT_EQ(font.getSymbolIndex('\xe9'), 0);
  }
  // The nearest numbers on either side of the valid range 0 to 2.
  for (int bad : {-1, 3}) {
    try {
      Font font(bad);
      ADD_FAILURE() << bad;
    } catch (const LogicException &e) {
      EXPECT_EQ(std::string(e.what()),
                "LogicException: Undefinded built in font specified: " + std::to_string(bad));
    }
  }
}

TEST(Font, BuiltInTablesAreWhatTheGlyphLoaderMakesOfTheirSheets) {
  // The byte-for-byte check of the generated source is the test font_tables_match_sheets; this
  // one allows for a maths library that rounds the last bit differently.
  for (int f = 0; f < Font::kBuiltInFonts; f++) {
    SCOPED_TRACE(kSheets[f]);
    Font builtIn(f);
    Font sheet(glyphSheetPath(f), 25);
    Font second(glyphSheetPath(f, true), 25);
    ASSERT_EQ(sheet.getItems().size(), 62u);
    for (int i = 0; i < 64; i++) {
      // Items 0 to 61 come from the main sheet at the same position. Item 62 is the p and item 63
      // the m of the second sheet, looked up there by character.
      const std::vector<double> &expected =
          i < 62
              ? sheet.getItems()[i].features.descriptors
              : second.getItems()[second.getSymbolIndex(i == 62 ? 'p' : 'm')].features.descriptors;
      const std::vector<double> &table = builtIn.getItems()[i].features.descriptors;
      ASSERT_EQ(expected.size(), table.size());
      for (size_t k = 0; k < table.size(); k++)
        ASSERT_NEAR(table[k], expected[k], 1e-9) << "item " << i << " value " << k;
    }
  }
}

TEST(Font, EveryGlyphOfABuiltInFontIsRecognisedOnItsOwnSheet) {
  for (int f = 0; f < Font::kBuiltInFonts; f++) {
    Font font(f);
    GlyphSheet sheet(glyphSheetPath(f));
    ASSERT_EQ(sheet.glyphs().size(), 62u);
    // Misreadings are gathered into one string, such as "O->0 ", so a single failure lists all the
    // wrong glyphs of a font.
    std::string wrong;
    for (size_t g = 0; g < 62; g++) {
      char answer = font.findBest(sheet.glyphs()[g], 0, 64);
      if (answer != kGlyphs[g]) wrong += std::string(1, kGlyphs[g]) + "->" + answer + " ";
    }
    EXPECT_EQ(wrong, "") << kSheets[f];
  }
}

TEST(Font, GlyphImageFontsCompareHolesAndBuiltInFontsDoNot) {
  // Ten pairs are asked for, hence the 20 numbers per outline below; unlike the built-in tables,
  // these items carry real hole counts.
  Font image(glyphSheetPath(0), 10);
  EXPECT_EQ(image.getDescriptorsCount(), 10);
  const struct {
    char symbol;
    int holes;
  } expected[] = {{'O', 1}, {'B', 2}, {'8', 2}, {'C', 0}, {'a', 1}, {'i', 0}, {'j', 0}};
  for (const auto &e : expected) {
    const SymbolFeatures &f = image.getItems()[image.getSymbolIndex(e.symbol)].features;
    EXPECT_EQ(f.innerContoursCount, e.holes) << e.symbol;
    EXPECT_EQ(f.descriptors.size(), 20u) << e.symbol;
  }

  GlyphSheet sheet(glyphSheetPath(0));
  // The O has a hole, the C (position 2) has none: no match at all with holes compared.
  double distance = 0;
  // The range is half-open: 2 to 3 holds the C alone, and 3 to 4 below the D alone.
  EXPECT_EQ(image.findBest(sheet.glyph('O'), 2, 3, &distance), 0);
  EXPECT_EQ(distance, kNoMatch);
  // On the outline alone the O meets the D (position 3) like any other letter.
  Font builtIn(0);
  EXPECT_EQ(builtIn.findBest(sheet.glyph('O'), 3, 4, &distance), 'D');
  EXPECT_LT(distance, 1e10);
}

TEST(Font, FindBestSearchesTheRangeClampedToTheItems) {
  Font font(0);
  GlyphSheet sheet(glyphSheetPath(0));
  Segment *a = sheet.glyph('a');
  double distance = 0;
  // An empty range, a reversed one and one that starts past the last item all answer 0 instead of
  // failing.
  EXPECT_EQ(font.findBest(a, 5, 5, &distance), 0);
  EXPECT_EQ(distance, kNoMatch);
  EXPECT_EQ(font.findBest(a, 10, 3, &distance), 0);
  EXPECT_EQ(font.findBest(a, 64, 100), 0);

  // The two distances start out different, so they can't come out equal unless the searches write
  // them.
  double whole = 0, clamped = 1;
  EXPECT_EQ(font.findBest(a, -5, 1000, &clamped), font.findBest(a, 0, 64, &whole));
  EXPECT_EQ(clamped, whole);
  EXPECT_EQ(whole, 0.0);

  // The capitals alone: every lower-case glyph still gets a capital.
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz")) {
    char answer = font.findBest(sheet.glyph(c), 0, 26);
    EXPECT_TRUE(answer >= 'A' && answer <= 'Z') << c << " -> " << answer;
  }
}

TEST(Font, CandidateSearchUsesTheIndexedItemsAndSkipsMissingCharacters) {
  Font font(0);
  GlyphSheet sheet(glyphSheetPath(0));
  Segment *p = sheet.glyph('p');
  const SymbolFeatures &f = p->getFeatures();
  double distance = 0;
  // p and m point at the second renderings, 62 and 63, not at the p that drew this glyph.
  EXPECT_EQ(font.findBest(p, "pm", &distance), 'p');
  EXPECT_EQ(distance, font._compare(62, f));
  EXPECT_GT(distance, 0.0);
  font.findBest(p, "m", &distance);
  EXPECT_EQ(distance, font._compare(63, f));

  // "#" must give no answer although getSymbolIndex('#') is 0, the index of 'A': the candidate
  // search has to tell a missing character from item 0. The last case passes its length, because a
  // string built from the bare literal would end at the leading zero byte.
  const struct {
    std::string candidates;
    char answer;
  } cases[] = {{"#", 0}, {"", 0}, {"\xe9\x01", 0}, {"#A", 'A'}, {std::string("\0A", 2), 'A'}};
  for (const auto &c : cases) {
    EXPECT_EQ(font.findBest(p, c.candidates, &distance), c.answer) << c.candidates;
    EXPECT_EQ(distance, c.answer == 0 ? 1e10 : font._compare(0, f)) << c.candidates;
  }
  EXPECT_THROW(font.findBest(nullptr, "A"), NullPointerException);
  EXPECT_THROW(font.findBest(nullptr, 0, 64), NullPointerException);
}

TEST(Font, DescriptorFileSetsPairsHolesAndIndex) {
  // The header gives the pairs per contour, here 2. An item is a character and a hole count, then
  // four numbers for the outline and four more for each hole, so the O with one hole has eight.
  // Line breaks, tabs, signs and a bare ".5" are mixed on purpose.
  const std::string path = writeFile("good.font",
                                     "2\n"
                                     "X -1\n0.5 -0.25 1e-3 4\n"
                                     "Y -1\n0.5 -0.25 1e-3 4\n"
                                     "O 1\n1 2 3 4\n 5 6 7 8\n"
                                     "X 0\r\n\t-1.5 +2 .5 0\n");
  Font font(path, 25);
  EXPECT_EQ(font.getDescriptorsCount(), 2);
  ASSERT_EQ(font.getItems().size(), 4u);
  EXPECT_EQ(font.getSymbolIndex('X'), 3);  // the last item entered for a character
  EXPECT_EQ(font.getSymbolIndex('Y'), 1);
  const SymbolFeatures &o = font.getItems()[2].features;
  EXPECT_EQ(o.innerContoursCount, 1);
  EXPECT_EQ(o.descriptors, (std::vector<double>{1, 2, 3, 4}));
  ASSERT_EQ(o.innerContours.size(), 1u);
  EXPECT_EQ(o.innerContours[0], (std::vector<double>{5, 6, 7, 8}));
  EXPECT_EQ(font.getItems()[3].features.descriptors, (std::vector<double>{-1.5, 2, 0.5, 0}));

  // Comparisons use the file's two pairs, whatever the constructor was given.
  Segment s;
  s.init(3, 3);
  s.fillWhite();
  s.getByte(1, 1) = 0;
  font.findBest(&s, 0, 4);
  EXPECT_EQ(s.getFeatures().descriptors.size(), 4u);

  // Equal distances: the first item, or the first candidate, wins.
  SymbolFeatures probe;
  // The same numbers as X and Y, so both are at distance 0 and only their order decides.
  probe.descriptors = {0.5, -0.25, 1e-3, 4};
  EXPECT_EQ(font.findBest(probe, 0, 2), 'X');
  EXPECT_EQ(font.findBest(probe, 1, 2), 'Y');
  double distance = 1;
  EXPECT_EQ(font.findBest(probe, 0, 4, &distance), 'X');
  EXPECT_EQ(distance, 0.0);
  std::remove(path.c_str());
}

TEST(Font, BadDescriptorFilesFailWithAClearError) {
  const std::string item = "A -1\n1 2\n";
  // In the messages item 0 is the header and characters count from 1. With one pair per contour,
  // "short hole" reads 1 2 as the outline and 3 4 as the first hole, then runs out after the 5 of
  // the second.
  const struct {
    const char *what;
    std::string text;
    const char *message;
  } cases[] = {
      {"empty", "", "is truncated (item 0)"},
      {"header only", "1\n", "holds no characters"},
      {"no pairs", "0\n" + item,
       "descriptor count '0' (item 0) is not a whole number from 1 to 64"},
      {"too many pairs", "65\n" + item, "descriptor count '65'"},
      {"word header", "one\n" + item, "descriptor count 'one'"},
      {"huge header", "99999999999999999999\n" + item, "descriptor count"},
      {"hole count", "1\nA 17\n1 2\n",
       "hole count '17' (item 1) is not a whole number from -1 to 16"},
      {"negative holes", "1\nA -2\n1 2\n", "hole count '-2'"},
      {"word hole count", "1\nA x\n1 2\n", "hole count 'x'"},
      {"control symbol", "1\n\x01 -1\n1 2\n", "symbol code 1 of item 1 is not printable ASCII"},
      {"high symbol", "1\n\xe9 -1\n1 2\n", "symbol code 233 of item 1"},
      {"malformed number", "1\nA -1\n1.5x 2\n", "malformed number '1.5x' in item 1"},
      {"not a number", "1\nA -1\nnan 2\n", "malformed number 'nan'"},
      {"too large", "1\nA -1\n1 1e999\n", "malformed number '1e999'"},
      {"short outline", "1\n" + item + "B -1\n1\n", "is truncated (item 2)"},
      {"short hole", "1\nA 2\n1 2\n3 4\n5\n", "is truncated (item 1)"},
      {"stray text", "1\n" + item + "B -1 junk\n", "malformed number 'junk' in item 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The same path is rewritten for each case, so one removal after the loop is enough.
    expectLoadFailure<IOException>(writeFile("bad.font", c.text), c.message, false);
  }
  std::remove(tempPath("bad.font").c_str());
  expectLoadFailure<FileNotFoundException>(
      "/nonexistent/x.font", "FileNotFoundException: can't open file /nonexistent/x.font", true);
}

TEST(Font, PathExtensionChoosesTheLoader) {
  // The extension is matched with its case and only at the very end of the path, so a ".font"
  // directory doesn't count. The expected error is about the format, not a missing file, so the
  // name is judged before anything is opened.
  for (const char *path : {"glyphs.PNG", "glyphs", "a.png.txt", "dir.font/file", "font"}) {
    expectLoadFailure<LogicException>(
        path, std::string("LogicException: Unsupported font file format: ") + path, true);
  }
  expectLoadFailure<FileNotFoundException>(
      "/nonexistent/x.png", "FileNotFoundException: can't open file /nonexistent/x.png", true);
}

TEST(Font, GlyphImageMustHoldSixtyFourSegments) {
  // Three lone ink pixels, six columns apart, stay three segments. The test relies on a new Image
  // being white, as neither picture is filled first.
  Image blobs(20, 5);
  for (int x : {2, 8, 14}) blobs.getByte(x, 2) = 0;
  Image white(4, 4);
  const struct {
    const Image *image;
    const char *message;
  } cases[] = {{&blobs, "holds 3 segments instead of 64"}, {&white, "holds 0 segments"}};
  for (const auto &c : cases) {
    std::string path = tempPath("sheet.png");
    {
      // This inner scope destroys the saver and the output before the font reads the file.
      FileOutput out(path);
      PngSaver(out).saveImage(*c.image);
    }
    expectLoadFailure<IOException>(path, c.message, false);
    std::remove(path.c_str());
  }
}

TEST(Font, CapitalHeightIsTheHeightOfTheMostCapitalLikeTallSegment) {
  Font font(0);
  EXPECT_EQ(font.findCapitalHeight(SegmentDeque()), 0);

  GlyphSheet sheet(glyphSheetPath(0));
  // The b is as tall as the H, but only the H is an exact capital.
  SegmentDeque list = {sheet.glyph('a'), sheet.glyph('b'), sheet.glyph('H'), sheet.glyph('c')};
  // Guards the next check: with equal heights the result could not show which of the two segments
  // was chosen.
  ASSERT_NE(sheet.glyph('b')->getHeight(), sheet.glyph('H')->getHeight());
  EXPECT_EQ(font.findCapitalHeight(list), sheet.glyph('H')->getHeight());

  // With holes compared, the tall ring matches no capital; the short bar would, but it is
  // below the mean height.
  const std::string path = writeFile("capital.font", "1\nI 0\n0.1 0.2\n");
  Font file(path, 1);
  Segment bar, ring;
  bar.init(1, 2);
  bar.fillWhite();
  bar.getByte(0, 0) = bar.getByte(0, 1) = 0;
  ring.init(3, 8);
  ring.fillWhite();
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 3; x++)
      if (x != 1 || y == 0 || y == 7) ring.getByte(x, y) = 0;
  EXPECT_EQ(file.findCapitalHeight(SegmentDeque{&bar, &ring}), 0);
  EXPECT_EQ(file.findCapitalHeight(SegmentDeque{&bar}), 2);
  std::remove(path.c_str());
}

// Blurred scans and some faces set the O well over the H's height. Three tall O's lift the mean
// above the H, so the plain rule takes the O's height; counting flat capitals only, the H's.
TEST(Font, FlatCapitalsGiveTheCapitalHeightBesideTallRoundLetters) {
  Font font(0);
  GlyphSheet sheet(glyphSheetPath(0));
  Segment *h = sheet.glyph('H');
  Segment round[3];
  for (Segment &o : round) {
    ImageUtils::resample(*sheet.glyph('O'), 1.25, o);
    // Enlarging may leave grey edge pixels, so the copy is thresholded before it is used as a
    // glyph.
    Binarizer(o, 128).apply();
  }
  SegmentDeque list = {&round[0], &round[1], &round[2], h};
  // Makes sure the mean really passes the H. With an H of 30 the O's must exceed 36; at 37 the
  // mean is (3 * 37 + 30) / 4 = 35.25, so the H falls below it.
  ASSERT_GT(round[0].getHeight(), h->getHeight() * 6 / 5);
  EXPECT_EQ(font.findCapitalHeight(list), round[0].getHeight());
  EXPECT_EQ(font.findCapitalHeight(list, true), h->getHeight());
  // Round letters alone give no flat capital.
  EXPECT_EQ(font.findCapitalHeight(SegmentDeque{&round[0]}, true), 0);
}
